// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/hostlineedit.h"

#include <QRegularExpression>
#include <QValidator>

namespace {

// One piece without spaces (they are dropped as typed or pasted; names in any script are looked up
// in their ASCII form), at most 255 characters. Digits and dots alone are an IPv4 address on its way: a part
// over 255 or a fifth part can never become one, and is refused as typed.
class HostValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override
    {
        static const QRegularExpression space(QStringLiteral("\\s"));
        const int before = input.size();
        input.remove(space);
        position = qBound(0, position - (before - int(input.size())), int(input.size()));
        const QString &host = input;
        if (host.size() > 255)
            return Invalid;
        static const QRegularExpression dotted(QStringLiteral("^[0-9.]+$"));
        if (!dotted.match(host).hasMatch())
            return Acceptable;
        const QStringList parts = host.split(QLatin1Char('.'));
        if (parts.size() > 4)
            return Invalid;
        for (const QString &part : parts) {
            if (part.size() > 3 || part.toInt() > 255)
                return Invalid;
        }
        return parts.size() == 4 && !parts.contains(QString()) ? Acceptable : Intermediate;
    }
};

} // namespace

HostLineEdit::HostLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setValidator(new HostValidator(this));
    setPlaceholderText(tr("IP地址或主机名"));
    setToolTip(tr("IPv4 地址、IPv6 地址或主机名"));
}
