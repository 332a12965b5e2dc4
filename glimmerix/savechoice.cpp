/*
 * Asks the questions of Save As in order: the save dialog with a filter per format, a replace
 * question when the chosen filter's suffix changed the typed name, then a quality for formats that
 * take one. Cancelling any step returns a Choice whose file name is empty, and a quality is stored
 * in the settings only once it has been accepted.
 */
#include "savechoice.h"

#include "fileformats.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>

namespace savechoice {

namespace {

// JPEG's two suffixes share one remembered quality.
QString settingsKey(const QByteArray &format)
{
    // Case is ignored, and every format but WebP, "jpg" and "jpeg" alike, lands on the JPEG key.
    const QByteArray name = format.toLower();
    return name == "webp" ? QStringLiteral("save/webpQuality") : QStringLiteral("save/jpegQuality");
}

bool isQuality(int quality)
{
    return quality >= 1 && quality <= 100;
}

// Asks for the quality of a JPEG or WebP file; -1 when cancelled.
int askQuality(QWidget *parent, const QByteArray &format, int proposal)
{
    QInputDialog dialog(parent);
    dialog.setObjectName("saveQualityDialog");
    dialog.setWindowTitle(QObject::tr("Quality"));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setLabelText(QObject::tr("%1 quality (1 to 100):")
                            .arg(format.toLower() == "webp" ? "WebP" : "JPEG"));
    dialog.setIntRange(1, 100);
    dialog.setIntStep(1);
    dialog.setIntValue(proposal);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return dialog.intValue();
}

} // namespace

// A new QSettings is made on each call; with no organisation name set, the application's name
// fills both parts.
std::unique_ptr<QSettings> settings()
{
    const QString application = QCoreApplication::applicationName();
    const QString organisation = QCoreApplication::organizationName();
    return std::make_unique<QSettings>(organisation.isEmpty() ? application : organisation,
                                       application);
}

int rememberedQuality(const QByteArray &format)
{
    bool ok = false;
    // A missing or non-numeric value fails toInt, and a stored 0 or 150 fails the range check;
    // both give -1.
    const int quality = settings()->value(settingsKey(format)).toInt(&ok);
    return ok && isQuality(quality) ? quality : -1;
}

Choice ask(QWidget *parent, const QString &proposal, const QString &documentFile,
           int documentQuality)
{
    Choice choice;
    const QStringList filters = fileformats::saveFilters();
    // The proposal picks the filter only when its suffix names a known format, so a proposal
    // without one falls back to the document's file.
    QString selected = fileformats::saveFilterFor(
        !fileformats::formatOf(proposal).isEmpty() ? proposal : documentFile);
    QString fileName = QFileDialog::getSaveFileName(parent, QString(), proposal,
                                                    filters.join(";;"), &selected);
    if (fileName.isEmpty())
        return choice;

    // The dialog has asked about replacing the name typed, not the one with the
    // suffix added.
    const QString withSuffix = fileformats::withSuffixOfFilter(fileName, selected);
    if (withSuffix != fileName) {
        fileName = withSuffix;
        const QFileInfo info(fileName);
        // isSymLink catches a link whose target is missing, which exists(), following the link,
        // reports as absent.
        if (info.exists() || info.isSymLink()) {
            const QMessageBox::StandardButton answer = QMessageBox::warning(
                parent, QObject::tr("Save As"),
                QObject::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return choice;
        }
    }

    const QByteArray format = fileformats::formatOf(fileName);
    if (fileformats::takesQuality(format)) {
        // The picture's own quality first, so that a photo keeps what it has;
        // for a picture without one, the user's last choice.
        int proposed = isQuality(documentQuality) ? documentQuality : rememberedQuality(format);
        if (proposed < 0)
            proposed = fileformats::defaultQuality;
        const int quality = askQuality(parent, format, proposed);
        if (quality < 0)
            return choice;
        // The key is shared by the format's suffixes, so a quality chosen for .jpg is proposed for
        // .jpeg too.
        settings()->setValue(settingsKey(format), quality);
        choice.quality = quality;
    }
    choice.fileName = fileName;
    return choice;
}

} // namespace savechoice
