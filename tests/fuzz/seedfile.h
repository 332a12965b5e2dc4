#ifndef GLIMMERIX_FUZZ_SEEDFILE_H
#define GLIMMERIX_FUZZ_SEEDFILE_H

// Writes one seed of a fuzz corpus, named by the hash of its contents, so that
// the same seed written twice is one file; ends the program when it cannot.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

inline void writeSeed(const QString &dir, const QByteArray &contents)
{
    const QString name = QCryptographicHash::hash(contents, QCryptographicHash::Sha1).toHex();
    QFile file(QDir(dir).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

#endif
