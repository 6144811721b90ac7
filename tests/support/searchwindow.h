#include "resultcolumn.h"
#ifndef SEARCHWINDOW_H
#define SEARCHWINDOW_H

// The one way the tests reach a search window's widgets and drive its form. Everything takes
// the window as a plain QObject, so the tests that load the plug-in use it as well.

#include <QAbstractButton>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QStatusBar>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>

#include <stdexcept>

// The child of `parent` named `name`. A missing one fails the running test function with the
// name looked for and the caller's location, then throws rather than let the test go on with a
// null pointer; Qt 5's runner reports the exception and ends the program.
template<typename T>
T *widgetNamed(const QObject *parent, const QString &name, const char *file, int line)
{
    if (parent) {
        if (T *widget = parent->findChild<T *>(name))
            return widget;
    }
    const QByteArray message = QByteArray("no ") + T::staticMetaObject.className() + " named \""
                               + name.toUtf8() + "\" in " + (parent ? parent->objectName().toUtf8() : "a null parent");
    QTest::qFail(message.constData(), file, line);
    throw std::runtime_error(message.toStdString());
}

#define WIDGET(Type, parent, name) (widgetNamed<Type>((parent), (name), __FILE__, __LINE__))

inline QTreeWidget *resultList(const QObject *window)
{
    return WIDGET(QTreeWidget, window, "treeWidget");
}

inline QString statusText(const QObject *window)
{
    return WIDGET(QStatusBar, window, "statusBar")->currentMessage();
}

// The row whose full path is `path`, or null.
inline QTreeWidgetItem *rowWithPath(const QTreeWidget *list, const QString &path)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->toolTip(ResultColumn::Path) == path)
            return list->topLevelItem(i);
    }
    return nullptr;
}

// A menu's entries as the user meets them: each text ("--" for a separator), followed by
// " [shortcut]" or " [icon]" where the entry has one.
inline QStringList menuEntries(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        QString entry = action->isSeparator() ? QStringLiteral("--") : action->text();
        if (!action->shortcut().isEmpty())
            entry += QStringLiteral(" [shortcut]");
        if (!action->icon().isNull())
            entry += QStringLiteral(" [icon]");
        entries << entry;
    }
    return entries;
}

// The "Comment" column of every row, top to bottom.
inline QStringList comments(const QTreeWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(ResultColumn::Comment);
    return texts;
}

// The form as most tests want it: a start folder and one suffix criterion switched on.
inline void prepareSearch(const QObject *window, const QString &dir,
                          const QString &suffixes = QStringLiteral("txt"))
{
    WIDGET(QLineEdit, window, "searchDirLineEdit")->setText(dir);
    WIDGET(QCheckBox, window, "isFileSuffixType")->setChecked(true);
    WIDGET(QComboBox, window, "fileSuffixType")->setEditText(suffixes);
}

// In a window of the plug-in's own library the search runs to its end inside the click.
inline void clickSearch(const QObject *window)
{
    QTest::mouseClick(WIDGET(QAbstractButton, window, "pushButton_3"), Qt::LeftButton);
}

inline void search(const QObject *window, const QString &dir, const QString &suffixes = QStringLiteral("txt"))
{
    prepareSearch(window, dir, suffixes);
    clickSearch(window);
}

// A double-click as the window system delivers it: press, release, then the second press as a
// double-click event, and its release.
inline void doubleClickRow(QTreeWidget *list, QTreeWidgetItem *row)
{
    list->scrollToItem(row);
    const QPoint at = list->visualItemRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

// Escape hides the progress dialog without cancelling, and the window takes input again.
inline void hideProgressWithEscape(const QObject *window)
{
    auto *progress = WIDGET(QDialog, window, "ProgressWin");
    QVERIFY(progress->isVisible());
    QTest::keyClick(progress, Qt::Key_Escape);
    QVERIFY(!progress->isVisible());
}

#endif
