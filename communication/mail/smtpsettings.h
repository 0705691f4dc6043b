#pragma once
// The mail settings that are not widgets: the installation's endpoints and
// accounts, the provider step's table and what SMTPSetup makes of the edits.

#include "mailtransport.h"

#include <QString>
#include <QValidator>

namespace quillet::mail {

// Installation settings ("Mail/..." in install.ini).
QString defaultRelayHost();
QString defaultRelayUser();
QString defaultRelayPassword();
QString defaultRelayPort();
QString defaultContactAddress();
QString suggestionAddress();

// The provider list's entries, in order.
QStringList providerItems();

// What choosing an entry of the provider list does after the four server
// edits were emptied. Entries outside 0..4 change nothing.
struct ProviderStep {
    bool known = false;   // entries 0..4
    QString type;         // FSMTPType
    QString host, user, password, port;
    bool linkVisible = false;
    QString linkText;     // only when linkVisible
};
ProviderStep providerStep(int index);

// The help page a conditions link opens, by the link's text ("" for none).
QString conditionsPage(const QString &linkText);

// The port a text names: a whole number from 1 to 65535 written in digits
// only; 0 for anything else.
int portNumber(const QString &text);

// What the port field accepts while it is typed: digits that can still make
// a port (empty or "0" are on the way; letters, signs, blanks and numbers
// above 65535 are refused).
class PortValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// SMTPSetup's server part. Throws EConvertError when the port text is not a
// whole number.
ServerSettings setupServer(const QString &type, const QString &host, const QString &user,
                           const QString &password, const QString &portText);

} // namespace quillet::mail
