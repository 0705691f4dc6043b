#pragma once
// The server IP picker: the computers of a workgroup or domain with their
// addresses, plus this computer's own address; the address of the entry the
// user ticks goes back to the host field.

#include "formbasic.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace quillet {

class TfrmMyIPs : public TformBasic {
    Q_OBJECT
public:
    explicit TfrmMyIPs(QWidget *parent = nullptr);

    bool p_Result() const { return FResult; }
    // The address of the last ticked entry; empty until one was ticked.
    QString p_IP() const { return FIP; }
    QString p_Dominio() const { return FDominio; }

    // Lists the computers of the workgroup or domain, then this computer.
    void ListServers(const QString &domain);
    // Replaces the list by one unchecked item per entry: "\\name" entries show
    // the name, any other entry is shown as it is; each followed by its
    // address in parentheses (empty when the name does not resolve).
    void FillList(const QStringList &entries);

    // This computer's IPv4 address: the first one of an active interface
    // other than loopback, else what its host name resolves to, else 127.0.0.1.
    static QString LocalIPAddress();
    // The Samba workgroup this computer belongs to ("" without Samba).
    static QString LocalWorkgroup(const QString &configFile = QStringLiteral("/etc/samba/smb.conf"));

    QListWidget *cxCheckListBox1 = nullptr;
    QLabel *lblDominio = nullptr;
    QLineEdit *cxtextedtDominio = nullptr;
    QPushButton *cxbtnRefresh = nullptr;
    QLabel *lblIP = nullptr;
    QLineEdit *cxtextedtIP = nullptr;
    QPushButton *cxbtnOK = nullptr;
    QPushButton *cxbtnCancel = nullptr;

private:
    void cxCheckListBox1ClickCheck(QListWidgetItem *item);

    QString FDominio;
    bool FResult = false;
    QString FIP;
    bool m_filling = false;
};

} // namespace quillet
