#pragma once

class QFileDialog;

namespace iniview {

// Makes the name typed into the file name field of Qt's widget file dialog the one accepted:
// the rows of its list stay selected only while each is the file or folder the field names. Qt's
// dialog accepts a selected row over the field's text, and deselects a row it selected for an
// earlier text only while the field has the keyboard, which on a busy desktop it may not have
// for the moment a key arrives. Does nothing to a desktop's own dialog.
void AcceptWhatIsTyped(QFileDialog &dialog);

} // namespace iniview
