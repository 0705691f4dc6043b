/*
 * Supplies the values behind the mail settings fields and turns edited fields into a
 * ServerSettings. A position in the provider list picks a row in providerStep; that row's type
 * name is what setupServer compares to choose encryption and login, and its link text is what
 * conditionsPage maps to a help page. These strings must therefore match exactly between the
 * functions. Nothing is cached here: endpoints and accounts are looked up in InstallSettings at
 * each call.
 */
#include "smtpsettings.h"

#include "exceptions.h"
#include "installsettings.h"

#include <curl/curl.h>

namespace quillet::mail {

namespace {
QString install(const char *key) { return InstallSettings::value(QString::fromLatin1(key)); }
} // namespace

QString defaultRelayHost() { return install("Mail/Relay"); }
QString defaultRelayUser() { return install("Mail/Account"); }
QString defaultRelayPassword() { return install("Mail/Password"); }
QString defaultRelayPort() { return QString::number(InstallSettings::intValue(QStringLiteral("Mail/Port"), 587)); }
QString defaultContactAddress() { return install("Mail/ContactAddress"); }
QString suggestionAddress() { return install("Mail/SuggestionAddress"); }

QStringList providerItems()
{
    // The order is a contract with providerStep, which switches on the position. The last entry,
    // index 5, is the prompt to choose something and falls into its default branch.
    return {QStringLiteral("Orvan NoReply"), QStringLiteral("Pop"),   QStringLiteral("Hotmail"),
            QStringLiteral("GMail"),         QStringLiteral("Yahoo"), QStringLiteral("Por favor escolha um item")};
}

ProviderStep providerStep(int index)
{
    ProviderStep s;
    switch (index) {
    case 0:
        s = {true, QStringLiteral("OrvanNoReply"), defaultRelayHost(), defaultRelayUser(),
             defaultRelayPassword(), defaultRelayPort(), true, QStringLiteral("Limitações Orvan")};
        break;
    case 1:
        s = {true, QStringLiteral("Pop"), {}, {}, {}, QStringLiteral("26"), false, {}};
        break;
    case 2:
        s = {true, QStringLiteral("Hotmail"), install("Mail/HotmailHost"), {}, {}, QStringLiteral("587"), false, {}};
        break;
    case 3:
        s = {true, QStringLiteral("GMail"), install("Mail/GMailHost"), {}, {}, QStringLiteral("465"), true,
             QStringLiteral("Condições GMail")};
        break;
    case 4:
        s = {true, QStringLiteral("Yahoo"), install("Mail/YahooHost"), {}, {}, QStringLiteral("587"), true,
             QStringLiteral("Condições Yahoo")};
        break;
    // The prompt entry and -1, a combo box without a selection, end here with known still false.
    default:
        break;
    }
    return s;
}

QString conditionsPage(const QString &linkText)
{
    if (linkText == QStringLiteral("Limitações Orvan"))
        return QStringLiteral("limitacaoorvan.html");
    if (linkText == QStringLiteral("Condições GMail"))
        return QStringLiteral("condicoesGMail.html");
    if (linkText == QStringLiteral("Condições Yahoo"))
        return QStringLiteral("condicoesYahoo.html");
    return {};
}

int portNumber(const QString &text)
{
    // Five digits at most keep toInt far from overflow. "00080" gives 80, while "65536" passes
    // this test and is turned into 0 by the range check below.
    if (text.isEmpty() || text.size() > 5)
        return 0;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return 0;
    const int port = text.toInt();
    return port <= 65535 ? port : 0;
}

QValidator::State PortValidator::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return Intermediate;
    if (portNumber(input) > 0)
        return Acceptable;
    // "0", "00": digits that a further digit may still turn into a port.
    return input.size() < 5 && input.count(u'0') == input.size() ? Intermediate : Invalid;
}

ServerSettings setupServer(const QString &type, const QString &host, const QString &user,
                           const QString &password, const QString &portText)
{
    ServerSettings s;
    bool ok = false;
    s.port = portText.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(portText));
    s.host = host.trimmed();
    s.user = user;
    s.password = password;
    s.caFile = install("Mail/CAFile");
    // This type leaves before the timeouts, TLS and login are set, so those keep the struct's
    // defaults; the CA file is already filled in.
    if (type == QLatin1String("OrvanNoReply"))
        return s;
    s.connectTimeoutMs = 10000;
    s.readTimeoutMs = 10000;
    if (type == QLatin1String("GMail")) {
        s.tls = TlsMode::Implicit;
        s.login = true;
    } else if (type == QLatin1String("Yahoo") || type == QLatin1String("Hotmail")) {
        s.tls = TlsMode::StartTls;
        s.login = true;
    }
    // The linked curl may lack TLS, which is known only at run time. The problem is recorded as
    // text in the result instead of being thrown.
    if (s.tls != TlsMode::None) {
        const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
        if (!info || !(info->features & CURL_VERSION_SSL))
            s.tlsUnavailable = QStringLiteral("TLS indisponível: a biblioteca de e-mail não tem suporte a TLS.");
    }
    return s;
}

} // namespace quillet::mail
