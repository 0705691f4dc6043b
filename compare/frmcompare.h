#pragma once
// "Comparar bancos": the connected database (the source) against a second
// one chosen among the project's profiles (the target). The tree lists the
// differences by kind with their counts; the selected object's DDL stands
// side by side, the lines that differ marked. Unchecked objects are left out
// of the script "Gerar script" writes into the editor, with what depends on
// them; "Salvar script…" saves it and "Executar no destino" runs it on the
// target as one transaction (progress and cancel as on the script page; a
// failure or a cancel changes nothing), comparing again when it ends.

#include "comparesession.h"
#include "formbasic.h"

#include <QElapsedTimer>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillet {
class SqlEditor;
class TIniManager;
}

namespace quillet::compare {

class TfrmCompare : public TformBasic {
    Q_OBJECT
public:
    // sourceName: how the connected database is shown; projectFolder: where
    // the target's profile is chosen from.
    TfrmCompare(std::unique_ptr<CompareSession> session, const QString &sourceName, const QString &projectFolder,
                QWidget *parent = nullptr);
    ~TfrmCompare() override;

    // Compares with the profile chosen in cbxTarget (what "Comparar" does).
    void compareNow();
    void generateScript();
    void saveScript();
    void runOnTarget();
    void cancelRun();
    // The comparison shown (null before the first one ends).
    const db::compare::SchemaDiff *diff() const;
    // 0-based lines marked as differing in the source's and target's DDL.
    QList<int> markedLines(bool source) const;
    bool running() const { return m_progress != nullptr; }

    QLabel *lblSource = nullptr;
    QComboBox *cbxTarget = nullptr;
    QPushButton *btnCompare = nullptr;
    QLabel *lblStatus = nullptr;
    QTreeWidget *treeDiff = nullptr;
    QPlainTextEdit *memoSource = nullptr;
    QPlainTextEdit *memoTarget = nullptr;
    QCheckBox *chkDrops = nullptr;
    QCheckBox *chkSequenceValues = nullptr;
    QPushButton *btnGenerate = nullptr;
    SqlEditor *edtScript = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnRun = nullptr;
    QProgressBar *progressRun = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lblRun = nullptr;

signals:
    // A comparison ended (shown, or its error in lblStatus).
    void compared();
    // A run on the target ended (done, cancelled or failed).
    void runFinished();

private:
    void showResult(std::shared_ptr<CompareResult> result);
    void compareFailed(std::exception_ptr error);
    void showSelected();
    void runDone(const ScriptRunResult &result);
    void runFailed(std::exception_ptr error);
    void endRun();
    void updateButtons();
    // The target chosen last from this connection, kept in the project folder.
    std::unique_ptr<TIniManager> targetMemory() const;
    QString memoryHeader() const;
    void rememberTarget();

    std::unique_ptr<CompareSession> m_session;
    QString m_projectFolder;
    QString m_connectedName; // the project's last connection: the source
    QString m_targetName;
    std::shared_ptr<CompareResult> m_result;
    db::JobHandle m_job;
    bool m_comparing = false;
    std::shared_ptr<ScriptProgress> m_progress;
    QStringList m_runLines;
    QTimer *m_progressTimer;
    QElapsedTimer m_runClock;
    QList<int> m_marked[2];
};

} // namespace quillet::compare
