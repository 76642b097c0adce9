// SPDX-License-Identifier: GPL-3.0-or-later
// pelmora-signupdate: the publisher's side of the update's signatures.
//
//   pelmora-signupdate keygen SECRET-KEY-FILE      makes a key pair, prints the public key
//   pelmora-signupdate public-key SECRET-KEY-FILE  prints the public key of a secret key
//   pelmora-signupdate sign SECRET-KEY-FILE FOLDER writes NAME.sig beside every file under FOLDER
//
// The secret key file holds the key's 32-byte seed as 64 hexadecimal digits. The public key is
// printed as the 64 hexadecimal digits PELMORA_UPDATE_PUBLIC_KEY takes. A file is signed under its
// path relative to FOLDER with "/" between folders, which is the name the program asks the server
// for under its base URL: FOLDER is the server's update directory as it will be published.

#include "update/signature.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {
const char usage[] = "usage: pelmora-signupdate keygen SECRET-KEY-FILE\n"
                     "       pelmora-signupdate public-key SECRET-KEY-FILE\n"
                     "       pelmora-signupdate sign SECRET-KEY-FILE FOLDER\n";

int fail(const QString &message)
{
    std::fprintf(stderr, "pelmora-signupdate: %s\n", qPrintable(message));
    return 1;
}

void printLine(const QByteArray &line)
{
    std::fprintf(stdout, "%s\n", line.constData());
}

UpdateKeyPair readKeyFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    // A key file is one line; anything much longer is no key of ours.
    const QByteArray hex = file.read(4096).trimmed();
    const QByteArray seed = updatePublicKeyFromHex(hex); // 32 bytes in hex, like a public key
    const UpdateKeyPair pair = updateKeyPairFromSeed(seed);
    if (pair.secretKey.isEmpty())
        *error = QStringLiteral("%1 does not hold a secret key (64 hexadecimal digits)").arg(path);
    return pair;
}

int makeKey(const QString &path)
{
    const QByteArray seed = newUpdateKeySeed();
    const UpdateKeyPair pair = updateKeyPairFromSeed(seed);
    if (pair.publicKey.isEmpty())
        return fail(QStringLiteral("libsodium cannot start"));
    QFile file(path);
    // Never over an existing key: losing the old secret would orphan every installed copy.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray text = seed.toHex() + '\n';
    if (file.write(text) != text.size() || !file.flush()) {
        file.remove();
        return fail(QStringLiteral("cannot write %1").arg(path));
    }
    printLine(pair.publicKey.toHex());
    return 0;
}

int printPublicKey(const QString &path)
{
    QString error;
    const UpdateKeyPair pair = readKeyFile(path, &error);
    if (pair.publicKey.isEmpty())
        return fail(error);
    printLine(pair.publicKey.toHex());
    return 0;
}

// The files to sign under folder, relative and sorted: every file but the signatures themselves.
QStringList filesToSign(const QDir &folder)
{
    QStringList names;
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = folder.relativeFilePath(it.next());
        if (!name.endsWith(QLatin1String(".sig")))
            names.append(name);
    }
    names.sort();
    return names;
}

int signFolder(const QString &keyPath, const QString &folderPath)
{
    QString error;
    const UpdateKeyPair pair = readKeyFile(keyPath, &error);
    if (pair.secretKey.isEmpty())
        return fail(error);
    const QDir folder(folderPath);
    if (!folder.exists())
        return fail(QStringLiteral("no folder %1").arg(folderPath));
    for (const QString &name : filesToSign(folder)) {
        QFile in(folder.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(in.fileName(), in.errorString()));
        const QByteArray signature = signUpdateFile(name, in.readAll(), pair.secretKey);
        QSaveFile out(in.fileName() + QLatin1String(".sig"));
        if (signature.isEmpty() || !out.open(QIODevice::WriteOnly) ||
            out.write(signature) != signature.size() || !out.commit())
            return fail(QStringLiteral("cannot write %1.sig").arg(in.fileName()));
        printLine(name.toUtf8());
    }
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("keygen") && args.size() == 2)
        return makeKey(args.at(1));
    if (command == QLatin1String("public-key") && args.size() == 2)
        return printPublicKey(args.at(1));
    if (command == QLatin1String("sign") && args.size() == 3)
        return signFolder(args.at(1), args.at(2));
    std::fputs(usage, stderr);
    return 2;
}
