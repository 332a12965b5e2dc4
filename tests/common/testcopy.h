#ifndef GLIMMERIX_TESTS_TESTCOPY_H
#define GLIMMERIX_TESTS_TESTCOPY_H

// Runs a case of a test in a copy of the test's own executable: as an unprivileged
// user (root reads and writes every file, so a case about a file or folder the user
// may not use must drop root), with little address space, or alone so that what it
// measures is its own. The copy learns from its environment which kind it is, and
// runs the case as its own in that kind.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

namespace testcopy {

// Set in a copy's environment to its kind.
constexpr char kindVariable[] = "GLIMMERIX_TEST_CHILD";

// The kind of copy this process is: empty in the test that was started by hand.
inline QByteArray kind() { return qgetenv(kindVariable); }

// The kind of the copies that runAsUnprivilegedUser() starts.
constexpr char unprivileged[] = "unprivileged";

inline bool isUnprivilegedCopy() { return kind() == unprivileged; }

// The argument that selects the current test function, with its current row in a
// table, in a copy of this test.
inline QString currentCase()
{
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const char *row = QTest::currentDataTag();
    return row && *row ? function + ':' + QString::fromUtf8(row) : function;
}

// The line a copy prints when the current case passed in it.
inline QString passLine(const QObject &test)
{
    const char *row = QTest::currentDataTag();
    return QString("PASS   : %1::%2(%3)")
        .arg(QString::fromLatin1(test.metaObject()->className()),
             QString::fromLatin1(QTest::currentTestFunction()),
             row ? QString::fromUtf8(row) : QString());
}

// Runs program (this test again, or a wrapper that starts it) with the arguments
// given, as a copy of the kind given, and returns what it printed. With a home, the
// copy's home, temporary and settings folders are in it.
inline QString run(QProcess &copy, const QByteArray &kind, const QString &program,
                   const QStringList &arguments, const QString &home = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kindVariable, QString::fromLatin1(kind));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (!home.isEmpty()) {
        environment.insert("HOME", home);
        environment.insert("TMPDIR", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_DATA_HOME", home + "/.local/share");
        environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
    }
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(program, arguments);
    if (!copy.waitForFinished(300000))
        copy.kill();
    return QString::fromLocal8Bit(copy.readAll());
}

// Fails the current test unless the copy ended normally with 0 and printed that the
// current case passed.
inline void verifyPassed(const QObject &test, const QProcess &copy, const QString &output)
{
    QVERIFY2(copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(passLine(test)), qPrintable(output));
}

// Runs the current case (its current row, in a table) again in a copy of this test
// as the user nobody, through setpriv, in a home of its own that the copy may write
// into; this process must be root. The current test fails if the copy cannot be
// started so, or does not pass: a case that needs an unprivileged user is never
// skipped for want of one.
inline void runAsUnprivilegedUser(const QObject &test)
{
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    QVERIFY2(!setpriv.isEmpty(), "running as root, and setpriv (from util-linux) is not installed: "
                                 "cannot drop to an unprivileged user");
    const QStringList dropPrivileges = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    QVERIFY2(QProcess::execute(setpriv, dropPrivileges + QStringList{"true"}) == 0,
             "setpriv cannot drop to the user nobody");

    // The copy's home, and its temporary folder: every user may enter and write it.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(chmod(QFile::encodeName(home.path()).constData(), 0777) == 0);

    // The user nobody may not reach this executable where its folders are closed to
    // other users: it then runs from a copy of the file in that home (the project's
    // own libraries are linked in statically).
    QString program = QCoreApplication::applicationFilePath();
    if (QProcess::execute(setpriv, dropPrivileges + QStringList{"test", "-x", program}) != 0) {
        const QString copied = QDir(home.path()).filePath(QFileInfo(program).fileName());
        QVERIFY2(QFile::copy(program, copied), qPrintable("cannot copy " + program));
        QVERIFY(chmod(QFile::encodeName(copied).constData(), 0755) == 0);
        program = copied;
    }

    QProcess copy;
    const QString output = run(copy, unprivileged, setpriv,
                               dropPrivileges + QStringList{program, currentCase()}, home.path());
    verifyPassed(test, copy, output);
}

// The kind of the copies that runWithLittleAddressSpace() starts.
constexpr char memory[] = "memory";

// Runs the current case again in a copy of this test whose address space is
// limited to `bytes`; the current test fails unless the copy passes.
inline void runWithLittleAddressSpace(const QObject &test, rlim_t bytes)
{
    QProcess copy;
    copy.setChildProcessModifier([bytes] {
        const rlimit limit {bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
    });
    const QString output = run(copy, memory, QCoreApplication::applicationFilePath(), {currentCase()});
    verifyPassed(test, copy, output);
}

} // namespace testcopy

#endif
