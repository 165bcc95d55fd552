#include "text/ShownPath.h"

#include "text/DisplayText.h"

#include <QStringList>

#include <vector>

namespace iniview {

QString ShownPath(const OutlineTree &tree, OutlineTree::Item item, const QString &separator)
{
    std::vector<OutlineTree::Item> path;
    for (OutlineTree::Item up = item; up != OutlineTree::none; up = tree.Parent(up))
        path.push_back(up);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(path.size()));
    for (auto down = path.rbegin(); down != path.rend(); ++down)
        texts.append(DisplayText(tree.Text(*down)));
    return texts.join(separator);
}

} // namespace iniview
