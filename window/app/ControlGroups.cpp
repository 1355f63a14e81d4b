/*
 * Switches named groups of controls below a root widget, looking each name up with a recursive
 * child search. A name not found trips the assertion in debug builds. Otherwise it is skipped and
 * the rest of the group is still switched.
 */
#include "window/app/ControlGroups.h"

namespace controls {

namespace {
QWidget* find(QWidget* root, const char* name)
{
    QWidget* w = root->findChild<QWidget*>(QLatin1String(name));
    Q_ASSERT_X(w, "controls", name);
    return w;
}
} // namespace

void setEnabled(QWidget* root, Group group, bool enabled)
{
    for (const char* name : group)
        if (QWidget* w = find(root, name))
            w->setEnabled(enabled);
}

void setVisible(QWidget* root, Group group, bool visible)
{
    for (const char* name : group)
        if (QWidget* w = find(root, name))
            w->setVisible(visible);
}

} // namespace controls
