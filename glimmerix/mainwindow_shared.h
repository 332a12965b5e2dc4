#ifndef GLIMMERIX_MAINWINDOW_SHARED_H
#define GLIMMERIX_MAINWINDOW_SHARED_H

// What the files of the editor window share.

#include <QString>

namespace editorwindow {

// Status-bar messages of the commands stay this long; "Ready" stays until replaced.
constexpr int statusTimeout = 2000;

// Images wider than this are resampled on opening so that they fit the screen.
constexpr int widestOpenedImage = 768;

// Runs a parentless modal box with the toolkit's single OK button.
void showBox(const QString &text, const QString &title = QString(),
             const QString &informativeText = QString());

} // namespace editorwindow

#endif
