/*
 * Builds the parameter blocks of the Firebird Services API, holds one attachment to a service
 * manager and turns its answers into lines of text. Constructing a connection attaches at once;
 * the caller then starts an action and reads its output through repeated queries until the action
 * ends. Errors of attaching, starting and querying go through the library's check, while values
 * too long for their length field are refused before anything is sent. The only state that
 * connections share is a process-wide flag telling that an action was started on the embedded
 * engine.
 */
#include "serviceclient.h"

#include <atomic>

namespace quillet::db {

namespace {

EDatabaseError tooLong()
{
    return EDatabaseError(QStringLiteral("Service parameter too long."));
}

EDatabaseError malformed()
{
    return EDatabaseError(QStringLiteral("Malformed answer from the service."));
}

} // namespace

ServiceParams &ServiceParams::tag(char tag)
{
    m_bytes.append(tag);
    return *this;
}

ServiceParams &ServiceParams::attachText(char tag, const QByteArray &value)
{
    // The length goes out in a single byte, hence 255. The check comes before the first append, so
    // a refused value leaves the block as it was.
    if (value.size() > 255)
        throw tooLong();
    m_bytes.append(tag);
    m_bytes.append(char(value.size()));
    m_bytes.append(value);
    return *this;
}

ServiceParams &ServiceParams::text(char tag, const QString &value)
{
    // The length counts UTF-8 bytes, not characters, and goes out low byte first: 300 bytes give
    // 0x2C 0x01. An empty value is still written, as the tag and two zero bytes.
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() > 65535)
        throw tooLong();
    m_bytes.append(tag);
    m_bytes.append(char(bytes.size() & 0xff));
    m_bytes.append(char((bytes.size() >> 8) & 0xff));
    m_bytes.append(bytes);
    return *this;
}

ServiceParams &ServiceParams::integer(char tag, qint32 value)
{
    const quint32 v = quint32(value);
    m_bytes.append(tag);
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.append(char((v >> shift) & 0xff));
    return *this;
}

quint16 serviceU16(const char *p)
{
    // char may be signed: without the casts a byte of 0xFF would widen to -1 and fill the upper
    // bits. The caller must have checked that both bytes are there.
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}

qint32 serviceI32(const char *p)
{
    return qint32(quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
                  (quint32(quint8(p[3])) << 24));
}

namespace {
std::atomic<bool> g_embeddedServiceStarted{false};
}

bool embeddedServiceStarted()
{
    return g_embeddedServiceStarted.load();
}

QString ServiceTarget::serviceName() const
{
    // Trimmed just as embedded() does it, so a host of blanks counts as the embedded engine in
    // both places.
    const QString h = host.trimmed();
    if (h.isEmpty())
        return QStringLiteral("service_mgr");
    return h + QStringLiteral(":service_mgr");
}

ServiceConnection::ServiceConnection(std::shared_ptr<FirebirdClientLibrary> client, const ServiceTarget &target)
    : m_client(std::move(client)), m_embedded(target.embedded())
{
    ServiceParams spb;
    spb.tag(char(isc_spb_version)).tag(char(isc_spb_current_version));
    if (!target.user.isEmpty())
        spb.attachText(isc_spb_user_name, target.user.toUtf8());
    if (!target.password.isEmpty())
        spb.attachText(isc_spb_password, target.password.toUtf8());
    // Names in the actions and in the answers are UTF-8.
    spb.tag(char(isc_spb_utf8_filename)).tag(char(0));

    const QByteArray name = target.serviceName().toLocal8Bit();
    Status st;
    m_client->isc_service_attach(st, ushort(name.size()), name.constData(), &m_svc, ushort(spb.bytes().size()),
                                 spb.bytes().constData());
    // The destructor does not run for an object whose constructor raises, so no handle may be left
    // open here.
    if (st.failed()) {
        m_svc = 0;
        m_client->check(st);
    }
}

ServiceConnection::~ServiceConnection()
{
    detach();
}

void ServiceConnection::detach()
{
    if (!m_svc)
        return;
    // The status goes unchecked because the destructor comes through here too, and raising there
    // would end the program.
    Status st;
    m_client->isc_service_detach(st, &m_svc);
    m_svc = 0;
}

void ServiceConnection::start(const ServiceParams &action)
{
    Status st;
    // Set before the call, so the flag holds even when the start fails.
    if (m_embedded)
        g_embeddedServiceStarted = true;
    m_client->isc_service_start(st, &m_svc, nullptr, ushort(action.bytes().size()), action.bytes().constData());
    m_client->check(st);
}

QByteArray ServiceConnection::query(const QByteArray &items, int timeoutSeconds, int bufferSize,
                                    const QByteArray &sendItems)
{
    ServiceParams params;
    if (timeoutSeconds > 0)
        params.integer(isc_info_svc_timeout, timeoutSeconds);
    const QByteArray send = params.bytes() + sendItems;
    // One byte less than the buffer is offered, so the last one stays nul. That size is passed as
    // a ushort, which limits bufferSize to 65536.
    QByteArray buffer(bufferSize, '\0');
    Status st;
    m_client->isc_service_query(st, &m_svc, nullptr, ushort(send.size()),
                                send.isEmpty() ? nullptr : send.constData(), ushort(items.size()),
                                items.constData(), ushort(buffer.size() - 1), buffer.data());
    m_client->check(st);
    return buffer;
}

bool ServiceConnection::readOutput(const std::function<void(const QString &)> &line,
                                   const std::function<bool()> &stop, int timeoutSeconds)
{
    // One line per answer: isc_info_svc_to_eof would hold the lines back
    // until its buffer fills, and the caller could neither show them as they
    // come nor stop in between.
    // Asking for isc_info_svc_stdin too makes the service say when it waits
    // for input; asked only for lines, it answers as if the action were over.
    const QByteArray request = QByteArray(1, char(isc_info_svc_stdin)) + char(isc_info_svc_line);
    // The empty answer to a request for input.
    const QByteArray noInput = ServiceParams().text(isc_info_svc_line, QString()).bytes();
    // Set when the service asks for input and used up by the next query, so each request gets one
    // empty answer.
    bool answerInput = false;
    for (;;) {
        if (stop && stop())
            return false;
        const QByteArray answer = query(request, timeoutSeconds, 16 * 1024, answerInput ? noInput : QByteArray());
        answerInput = false;
        const char *p = answer.constData();
        const char *end = p + answer.size();
        bool gotData = false;
        bool waiting = false; // the read timed out: the action goes on
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_svc_timeout || item == isc_info_data_not_ready) {
                waiting = true;
                continue;
            }
            if (item == isc_info_truncated)
                continue;
            if (item == isc_info_svc_stdin) {
                if (end - p < 4)
                    throw malformed();
                if (serviceI32(p) > 0) {
                    m_askedForInput = true;
                    answerInput = true;
                    waiting = true;
                }
                p += 4;
                continue;
            }
            if (item != isc_info_svc_line || end - p < 2)
                throw EDatabaseError(QStringLiteral("Unexpected answer from the service (%1).").arg(int(item)));
            const quint16 len = serviceU16(p);
            p += 2;
            if (end - p < len)
                throw malformed();
            // A length of 0 means no line. A blank output line arrives as a lone space, is handed
            // on as an empty string and still counts as data, so it does not end the reading.
            if (len > 0) {
                QByteArray text(p, len);
                // The service ends each line with a space where its newline was.
                while (text.endsWith('\n') || text.endsWith('\r'))
                    text.chop(1);
                if (text.endsWith(' '))
                    text.chop(1);
                line(QString::fromUtf8(text));
                gotData = true;
            }
            p += len;
        }
        // No line and no timeout: the action is over.
        if (!gotData && !waiting)
            return true;
    }
}

} // namespace quillet::db
