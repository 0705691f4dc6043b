/*
 * Builds the dialog that lists computers with their addresses and hands back the one ticked. The
 * constructor fills the list through ListServers, which gathers the entries, and FillList, which
 * resolves each name and writes the address into the item's text. A tick comes back through
 * itemChanged, and the handler reads the address out of that same text. m_filling is shared by the
 * last two so that changes made by the code are not taken for the user's.
 */
#include "myips.h"

#include "exceptions.h"
#include "frametop.h"
#include "platformservices.h"
#include "textfile.h"
#include "textroutines.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

TfrmMyIPs::TfrmMyIPs(QWidget *parent)
    : TformBasic(parent, QStringLiteral("Escolha o IP do Servidor de Dados"))
{
    setObjectName(QStringLiteral("frmMyIPs"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(6, 6, 6, 6);

    cxCheckListBox1 = new QListWidget(content());
    cxCheckListBox1->setObjectName(QStringLiteral("cxCheckListBox1"));
    layout->addWidget(cxCheckListBox1, 1);

    auto *grid = new QGridLayout;
    lblDominio = new QLabel(QStringLiteral("WorkGroup/Dominio"), content());
    lblDominio->setObjectName(QStringLiteral("lblDominio"));
    cxtextedtDominio = new QLineEdit(content());
    cxtextedtDominio->setObjectName(QStringLiteral("cxtextedtDominio"));
    cxbtnRefresh = new QPushButton(QStringLiteral("Atualizar"), content());
    cxbtnRefresh->setObjectName(QStringLiteral("cxbtnRefresh"));
    lblIP = new QLabel(QStringLiteral("IP do Servidor"), content());
    lblIP->setObjectName(QStringLiteral("lblIP"));
    cxtextedtIP = new QLineEdit(QStringLiteral("0.0.0.0"), content());
    cxtextedtIP->setObjectName(QStringLiteral("cxtextedtIP"));
    cxbtnOK = new QPushButton(QStringLiteral("OK"), content());
    cxbtnOK->setObjectName(QStringLiteral("cxbtnOK"));
    cxbtnCancel = new QPushButton(QStringLiteral("Cancelar"), content());
    cxbtnCancel->setObjectName(QStringLiteral("cxbtnCancel"));
    grid->addWidget(lblDominio, 0, 0);
    grid->addWidget(cxtextedtDominio, 0, 1);
    grid->addWidget(cxbtnRefresh, 0, 2);
    grid->addWidget(lblIP, 1, 0);
    grid->addWidget(cxtextedtIP, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxbtnOK);
    buttons->addWidget(cxbtnCancel);
    layout->addLayout(buttons);

    // itemChanged is sent for changes made by code as well as by the user, so the handler relies
    // on m_filling to tell them apart.
    connect(cxCheckListBox1, &QListWidget::itemChanged, this, &TfrmMyIPs::cxCheckListBox1ClickCheck);
    connect(cxbtnRefresh, &QPushButton::clicked, this,
            [this] { ListServers(cxtextedtDominio->text()); });
    connect(cxbtnOK, &QPushButton::clicked, this, [this] {
        // Set before accept(), so that whoever reacts to the dialog closing already reads the new
        // p_Result().
        FResult = true;
        accept();
    });
    connect(cxbtnCancel, &QPushButton::clicked, this, [this] {
        FResult = false;
        reject();
    });

    // FormCreate
    cxtextedtDominio->setText(LocalWorkgroup());
    // Runs inside the constructor, so the names are looked up before the dialog can be shown.
    ListServers(cxtextedtDominio->text());
    setP_Width(544);
    setP_Height(462);
    setP_Position(Qt::WindowModal);
    frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Busca de IPS"));
}

void TfrmMyIPs::ListServers(const QString &domain)
{
    FDominio = domain;
    QStringList entries;
    ListNetComputers(domain, entries);
    // The own address goes last and has no leading backslashes, so FillList passes it on
    // unchanged.
    entries.append(LocalIPAddress());
    FillList(entries);
}

void TfrmMyIPs::FillList(const QStringList &entries)
{
    m_filling = true;
    cxCheckListBox1->clear();
    for (const QString &entry : entries) {
        const QString name = entry.startsWith(QLatin1String("\\\\")) ? entry.mid(2) : entry;
        auto *item = new QListWidgetItem(name + QStringLiteral(" (") + HostToIP(name) + u')');
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        cxCheckListBox1->addItem(item);
    }
    m_filling = false;
}

// Makes the check boxes act as a single choice. Unticking the ticked entry also comes here and
// leaves its address in place.
void TfrmMyIPs::cxCheckListBox1ClickCheck(QListWidgetItem *item)
{
    if (m_filling)
        return;
    // Unticking another item sends itemChanged at once. Without the guard that nested call would
    // untick the entry just chosen and take the other one's address.
    m_filling = true;
    for (int i = 0; i < cxCheckListBox1->count(); ++i) {
        QListWidgetItem *other = cxCheckListBox1->item(i);
        if (other != item)
            other->setCheckState(Qt::Unchecked);
    }
    m_filling = false;
    FIP = ParenText(item->text());
    cxtextedtIP->setText(FIP);
}

QString TfrmMyIPs::LocalIPAddress()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            const QHostAddress address = entry.ip();
            // An interface that has only IPv6 addresses yields nothing here, and the search goes
            // on to the next one.
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address.toString();
        }
    }
    const QString byName = HostToIP(QHostInfo::localHostName());
    return byName.isEmpty() ? QStringLiteral("127.0.0.1") : byName;
}

QString TfrmMyIPs::LocalWorkgroup(const QString &configFile)
{
    // A file that does not exist and one that cannot be read both give an empty name, so the
    // caller needs no error handling.
    if (!QFile::exists(configFile))
        return QString();
    QStringList lines;
    try {
        lines = readTextLines(configFile);
    } catch (const Exception &) {
        return QString();
    }
    // Samba's own default when [global] does not name one.
    QString workgroup = QStringLiteral("WORKGROUP");
    // Only keys below a [global] line count; a workgroup key before the first section or in a
    // share's section is passed over.
    bool global = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            global = line.compare(QLatin1String("[global]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        // The line is split at its first "=", and both sides are trimmed: "WorkGroup = OFFICE"
        // gives OFFICE. If the key is repeated, the last one wins.
        const qsizetype eq = line.indexOf(u'=');
        if (global && eq > 0
            && line.left(eq).trimmed().compare(QLatin1String("workgroup"), Qt::CaseInsensitive) == 0)
            workgroup = line.mid(eq + 1).trimmed();
    }
    return workgroup;
}

} // namespace quillet
