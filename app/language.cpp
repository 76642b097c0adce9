// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/language.h"
#include "common/settingsstore.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <cstdio>

namespace {

// "en", "EN", "en_GB.UTF-8" and "en-GB" all name English.
bool parseLanguage(const QString &value, InterfaceLanguage &language)
{
    const QString code = value.section(QRegularExpression(QStringLiteral("[_.@-]")), 0, 0).toLower();
    if (code == QLatin1String("en"))
        language = InterfaceLanguage::English;
    else if (code == QLatin1String("zh"))
        language = InterfaceLanguage::Chinese;
    else
        return false;
    return true;
}

} // namespace

LanguageChoice chooseLanguage(const QStringList &arguments, const QString &environment)
{
    LanguageChoice choice;
    QString value = environment;
    QString origin = QStringLiteral("PELMORA_LANG");
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--lang")) {
            value = arguments.value(i + 1);
            origin = QStringLiteral("--lang");
            ++i;
        } else if (a.startsWith(QLatin1String("--lang="))) {
            value = a.mid(7);
            origin = QStringLiteral("--lang");
        }
    }
    if (value.isEmpty() && origin == QLatin1String("PELMORA_LANG"))
        return choice;
    if (!parseLanguage(value, choice.language))
        choice.problem =
            QStringLiteral("%1: unknown language \"%2\" (use zh or en); the interface stays Chinese")
                .arg(origin, value);
    return choice;
}

bool useLanguageAskedFor(const QStringList &arguments)
{
    const LanguageChoice choice = chooseLanguage(arguments, qEnvironmentVariable("PELMORA_LANG"));
    if (!choice.problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(choice.problem));
        return false;
    }
    if (!installLanguage(choice.language)) {
        std::fputs("The English translation could not be loaded; the interface stays Chinese.\n", stderr);
        return false;
    }
    return true;
}

// A source text in every interface language: Chinese, the source language, and English. Not in
// the anonymous namespace: Q_INIT_RESOURCE declares its function in the enclosing one.
static QStringList everyTranslation(const char *context, const char *source)
{
    static QTranslator english;
    static const bool loaded = [] {
        Q_INIT_RESOURCE(translations);
        return english.load(QStringLiteral(":/i18n/pelmora_en.qm"));
    }();
    QStringList texts{QString::fromUtf8(source)};
    const QString translated = loaded ? english.translate(context, source) : QString();
    if (!translated.isEmpty())
        texts << translated;
    return texts;
}

bool installLanguage(InterfaceLanguage language)
{
    // A default saved in one language is known for the default in the other.
    SettingsStore::setTranslations(everyTranslation);
    static QTranslator *installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (language == InterfaceLanguage::Chinese) {
        // Qt's own dialogs (the file dialog's buttons, a message box's OK) speak Chinese too, from
        // the system's Qt translations (Debian's qttranslations5-l10n). Without them they stay
        // English, which is no reason to fail.
        auto *qt = new QTranslator;
        if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt);
            installed = qt;
        } else {
            delete qt;
        }
        return true;
    }
    Q_INIT_RESOURCE(translations);
    auto *translator = new QTranslator;
    if (!translator->load(QStringLiteral(":/i18n/pelmora_en.qm"))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
