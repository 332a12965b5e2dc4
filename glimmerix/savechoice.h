#ifndef GLIMMERIX_SAVECHOICE_H
#define GLIMMERIX_SAVECHOICE_H

#include <QByteArray>
#include <QString>

#include <memory>

class QSettings;

class QWidget;

// What Save As asks before it writes: the name, in the save dialog, with one
// name filter per format, and for JPEG and WebP the quality.
namespace savechoice {

struct Choice
{
    QString fileName;   // empty: the user cancelled
    int quality = -1;   // for JPEG and WebP; -1 for the other formats
};

// Shows the save dialog starting at `proposal` (none: the dialog's own start),
// its filter that of the proposal's format, else that of `documentFile`, else
// PNG. A name typed without a suffix gets the chosen filter's, and is asked
// about when a file of that name is there already. For JPEG and WebP the
// quality is asked next, proposing `documentQuality` (that of the JPEG the
// picture came from, or of its last save) where known, else the one last chosen
// for that format, else the default; the choice is remembered.
Choice ask(QWidget *parent, const QString &proposal, const QString &documentFile,
           int documentQuality);

// Where the choices are remembered: the user's settings of the program
// (~/.config/glimmerix/glimmerix.conf; a QSettings without an organisation's
// name would refuse to write).
std::unique_ptr<QSettings> settings();

// The quality last chosen in Save As for a format, or -1 when none was.
int rememberedQuality(const QByteArray &format);

} // namespace savechoice

#endif
