#pragma once

class QFileDialog;

namespace iniview {

// Keeps the completion list of the file name field of Qt's widget file dialog to what is typed
// there: when a folder on the way to the completion has been read, the list is brought up
// again only while the field has the keyboard and still holds the text that was completed.
// Does nothing to a desktop's own dialog, nor where Qt completes otherwise than it is known to.
void CompleteOnlyWhatIsTyped(QFileDialog &dialog);

} // namespace iniview
