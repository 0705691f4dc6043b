/*
 * Checks what the error reporter tells the user and writes to the log when it is given an
 * exception. Most cases come from a table that pairs a throwing function with the Portuguese text
 * expected for it; a data function passes the table index and the test compares the reported line
 * with what a listener heard and with the log file. The reporter, LogFileName, the pending log
 * lines and the error context are shared by all tests, so init() resets them before each row. The
 * event loop test lets the exception escape from a widget's handler instead, which is why main()
 * builds a QuilletApplication.
 */
#include "errorcontext.h"
#include "eventlog.h"
#include "exceptions.h"
#include "myexception.h"
#include "quilletapplication.h"
#include "testenv.h"
#include "textfile.h"

#include <QEvent>
#include <QTest>
#include <QWidget>

#include <functional>
#include <ios>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

using namespace quillet;

namespace {

// The table expects the unknown-class text for this class although EConvertError has a text of its
// own, so the reporter has to match the exact class and not a base.
QUILLET_EXCEPTION(EMyConvertError, EConvertError)

using Thrower = std::function<void()>;

// raise throws the exception under test; text is the expected message without the context prefix,
// which classTexts() puts in front.
struct Case {
    Thrower raise;
    QString text;
};

// #Class makes the row name from the same token that is thrown, so name and class cannot drift
// apart. Text has to be a string literal, since QStringLiteral takes nothing else.
#define CLASS_CASE(Class, Text) {#Class, {[] { throw Class(QStringLiteral("msg")); }, QStringLiteral(Text)}}

// The index into this list is all that classTexts_data() hands to classTexts(), so both must see
// the same order. The static local is built once, on the first call, and is const afterwards.
const QList<std::pair<const char *, Case>> &classCases()
{
    static const QList<std::pair<const char *, Case>> cases{
        CLASS_CASE(EInvalidOperation, "Operação inválida."),
        CLASS_CASE(EInvalidPointer, "Erro de Ponteiro."),
        CLASS_CASE(EAbort, "Abort exception."),
        CLASS_CASE(EConvertError, "Erro de Conversão de tipos."),
        CLASS_CASE(EDivByZero, "Divisão por zero."),
        CLASS_CASE(EInOutError, "Erro de entrada e saída."),
        CLASS_CASE(EIntOverflow, "Overflow em inteiro."),
        CLASS_CASE(EInvalidCast, "TypeCast inválido."),
        CLASS_CASE(EInvalidOp, "Operação de ponto flutuante inválida."),
        CLASS_CASE(EOutOfMemory, "Memória insuficiente."),
        CLASS_CASE(EOverflow, "Resultado de um cálculo com número real excedeu o limite."),
        CLASS_CASE(ERangeError, "Valor excede o limite do tipo inteiro ao qual foi atribuída"),
        CLASS_CASE(EUnderflow, "Resultado de um cálculo com número real é menor que a faixa válida"),
        CLASS_CASE(EVariantError, "Erro em operação com variant"),
        CLASS_CASE(EZeroDivide, "Divisão de real por zero"),
        CLASS_CASE(EArgumentException, "Erro de argumento."),
        CLASS_CASE(EArgumentOutOfRangeException, "Erro de argumento Limite fora do permitido."),
        CLASS_CASE(EArgumentNilException, "Argumento nulo não permitido"),
        CLASS_CASE(EPathTooLongException, "Caminho muito longo."),
        CLASS_CASE(ENotSupportedException, "Não suportado."),
        CLASS_CASE(EDirectoryNotFoundException, "Pasta não encontrada"),
        CLASS_CASE(EFileNotFoundException, "Arquivo não encontrado"),
        CLASS_CASE(EListError, "Erro de listagem."),
        CLASS_CASE(EInvalidOpException, "Operação inválida."),
        CLASS_CASE(ENoConstructException, "Sem construtor."),
        CLASS_CASE(EHeapException, "Erro no heap."),
        CLASS_CASE(EExternal, "Erro externo."),
        CLASS_CASE(EExternalException, "Erro externo."),
        CLASS_CASE(EMathError, "Erro de comparação."),
        CLASS_CASE(EPrivilege, "Privilégio requerido."),
        CLASS_CASE(EStackOverflow, "Stack Overflow."),
        CLASS_CASE(EControlC, "Erro de Controle."),
        CLASS_CASE(EPropReadOnly, "Erro de leitura de propriedade."),
        CLASS_CASE(EPropWriteOnly, "Erro de escrita em propiedade."),
        CLASS_CASE(EAssertionFailed, "Assertion Falhou."),
        CLASS_CASE(EAbstractError, "Erro abstrato."),
        CLASS_CASE(EIntfCastError, "IntF Cast Error."),
        CLASS_CASE(EInvalidContainer, "Container inválido."),
        CLASS_CASE(EInvalidInsert, "Inserção inválida."),
        CLASS_CASE(EPackageError, "Erro de Pacote."),
        CLASS_CASE(EOSError, "Erro do Sistem Operacional."),
        CLASS_CASE(EWin32Error, "Erro em Win32."),
        CLASS_CASE(ESafecallException, "SafeCall Error."),
        CLASS_CASE(EMonitor, "Monitor Error."),
        CLASS_CASE(EMonitorLockException, "Erro de trancamento de Monitor."),
        CLASS_CASE(ENoMonitorSupportException, "Monitor não suportado."),
        CLASS_CASE(EProgrammerNotFound, "Programmer não encontrado."),
        CLASS_CASE(ENotImplemented, "Não implementado."),
        // Derived classes are not their base.
        CLASS_CASE(EFCreateError, "Exceção desconhecida. ClassType:EFCreateError Mess: msg"),
        CLASS_CASE(EStreamError, "Exceção desconhecida. ClassType:EStreamError Mess: msg"),
        CLASS_CASE(EMyConvertError, "Exceção desconhecida. ClassType:EMyConvertError Mess: msg"),
        CLASS_CASE(Exception, "Exceção desconhecida. ClassType:Exception Mess: msg"),
        // The message check comes before the class.
        {"invalid pointer message", {[] { throw EInvalidPointer(QStringLiteral("Invalid pointer operation")); },
                                     QStringLiteral("Operação de ponteiro inválida.")}},
        {"invalid pointer message on an unknown class",
         {[] { throw EFOpenError(QStringLiteral("INVALID POINTER OPERATION")); },
          QStringLiteral("Operação de ponteiro inválida.")}},
        // Standard exceptions take the nearest class.
        {"std::bad_alloc", {[] { throw std::bad_alloc(); }, QStringLiteral("Memória insuficiente.")}},
        {"std::out_of_range", {[] { throw std::out_of_range("at"); }, QStringLiteral("Erro de listagem.")}},
        {"std::invalid_argument", {[] { throw std::invalid_argument("x"); }, QStringLiteral("Erro de argumento.")}},
        {"std::bad_cast", {[] { throw std::bad_cast(); }, QStringLiteral("TypeCast inválido.")}},
        {"std::overflow_error", {[] { throw std::overflow_error("x"); },
                                 QStringLiteral("Resultado de um cálculo com número real excedeu o limite.")}},
        {"std::underflow_error", {[] { throw std::underflow_error("x"); },
                                  QStringLiteral("Resultado de um cálculo com número real é menor que a faixa válida")}},
        {"std::range_error", {[] { throw std::range_error("x"); },
                              QStringLiteral("Valor excede o limite do tipo inteiro ao qual foi atribuída")}},
        {"std::ios_base::failure", {[] { throw std::ios_base::failure("x"); }, QStringLiteral("Erro de entrada e saída.")}},
        {"std::system_error", {[] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); },
                               QStringLiteral("Erro do Sistem Operacional.")}},
        {"std::runtime_error", {[] { throw std::runtime_error("boom"); },
                                QStringLiteral("Exceção desconhecida. ClassType:std::runtime_error Mess: boom")}},
        {"int", {[] { throw 42; }, QStringLiteral("Exceção desconhecida. ClassType:int Mess: ")}},
    };
    return cases;
}

// Turns a throw into a value that can be passed on: current_exception() keeps the exception alive
// after the catch block ends, with its real type, even for a thrown int that has no exception
// base. The result is a null pointer if raise() returns without throwing.
std::exception_ptr capture(const Thrower &raise)
{
    try {
        raise();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

// A widget whose handler of user events throws what it is told to.
class ThrowingWidget : public QWidget {
public:
    // May be empty: the event is then counted and accepted without a throw.
    Thrower raise;
    int handled = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            // Counted before the throw, so that an event whose handler throws still shows as
            // delivered.
            ++handled;
            if (raise)
                raise();
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

class TestAppHandler : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void classTexts_data();
    void classTexts();
    void conversionAfterStoreRead();
    void silentErrors_data();
    void silentErrors();
    void unwritableLogStillTellsTheUser();
    void escapingEventHandlerIsLogged();

private:
    // Replaced by init(), so each data row gets a log path in a new environment and finds no log
    // of an earlier row.
    std::unique_ptr<test::TestEnv> m_env;
    // The lines the listener received since init() or the last clear(), in order of arrival.
    QStringList m_heard;
    // A missing log gives an empty list, so a test that expects 8 lines fails on its size check.
    QStringList logLines() const { return QFile::exists(LogFileName) ? readTextLines(LogFileName) : QStringList(); }
};

// QtTest calls this before each test function and again before each data row, so no row depends on
// another.
void TestAppHandler::init()
{
    m_env = std::make_unique<test::TestEnv>();
    LogFileName = m_env->file(QStringLiteral("Log.log"));
    // A failed write keeps its lines pending. Left over from the unwritable-log tests, they would
    // be written into the next log and upset its line count.
    PendingLog().clear();
    // conversionAfterStoreRead() leaves a context behind; without the reset, lines expected to
    // start with ":::" would start with that context.
    resetErrorContext();
    m_heard.clear();
    Reporter().setP_OnException([this](const QString &line) { m_heard.append(line); });
}

// The listener captured this, so it is taken back before the reporter, which is shared, could call
// it outside a test.
void TestAppHandler::cleanup() { Reporter().setP_OnException({}); }

void TestAppHandler::classTexts_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < classCases().size(); ++i)
        QTest::newRow(classCases()[i].first) << i;
}

// Takes one table row through the reporter and expects the same line in four places: at the
// listener, in iLogString(), and twice in the log.
void TestAppHandler::classTexts()
{
    QFETCH(int, index);
    const Case &c = classCases()[index].second;
    // No store operation ran yet: the context is empty.
    Reporter().AppException(nullptr, capture(c.raise));
    // The three colons close three empty context fields. With a context set they are filled, as in
    // "uManager:ReadKey:Manager key read:" in conversionAfterStoreRead().
    const QString line = QStringLiteral(":::") + c.text;
    QCOMPARE(m_heard, QStringList{line});
    QCOMPARE(Reporter().iLogString(), line);
    const QStringList lines = logLines();
    // The 8 lines are the header, the day, two entries of two lines each, and two empty lines.
    // QCOMPARE leaves the function on a mismatch, so the indexes below stay in range.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[3], line);
    QCOMPARE(lines[5], line);
}

void TestAppHandler::conversionAfterStoreRead()
{
    // The three arguments come back as the first three fields of the reported line, in this order.
    setErrorContext(QStringLiteral("uManager"), QStringLiteral("ReadKey"), QStringLiteral("Manager key read"));
    Reporter().AppException(nullptr, EConvertError(QStringLiteral("'abc' is not a valid integer value")));

    const QString line = QStringLiteral("uManager:ReadKey:Manager key read:Erro de Conversão de tipos.");
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("[LogOrvan]"));
    // Each entry is a title line followed by its text, so the titles are at 2 and 4 and the texts
    // at 3 and 5.
    for (int entry : {2, 4}) {
        // Only the end is compared because the title starts with the time of writing.
        QVERIFY(lines[entry].endsWith(QStringLiteral("-Exception=Ocorreu uma exceção")));
        QCOMPARE(lines[entry + 1], line);
    }
    QCOMPARE(m_heard, QStringList{line});
}

// The numbers are indexes into the raises array of silentErrors(); both must keep the same order.
void TestAppHandler::silentErrors_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("access violation") << 0;
    QTest::newRow("thread error") << 1;
    QTest::newRow("invalid thread handle message") << 2;
}

void TestAppHandler::silentErrors()
{
    QFETCH(int, which);
    // The first two are recognised by class. The third is a plain Exception, so only its message
    // can mark it as silent.
    const Thrower raises[] = {
        [] { throw EAccessViolation(QStringLiteral("Access violation at address 00000000")); },
        [] { throw EThread(QStringLiteral("x")); },
        [] { throw Exception(QStringLiteral("Thread Error: Identificador inválido (6)")); },
    };
    // The listener hears the last reported line again; nothing is logged.
    Reporter().AppException(nullptr, EConvertError(QStringLiteral("before")));
    // The report above has just created the log. With it removed, a file found after the next call
    // can only come from the silent error.
    QFile::remove(LogFileName);
    m_heard.clear();
    Reporter().AppException(nullptr, capture(raises[which]));
    QVERIFY(!QFile::exists(LogFileName));
    // The text is that of the earlier conversion error, not of the silent one, and it arrives
    // exactly once.
    QCOMPARE(m_heard, QStringList{QStringLiteral(":::Erro de Conversão de tipos.")});
}

void TestAppHandler::unwritableLogStillTellsTheUser()
{
    // A log that cannot be written (a full disk) raises nothing: the user
    // still hears of the error that was being reported.
    LogFileName = m_env->file(QStringLiteral("missing/Log.log"));
    // The folder "missing" does not exist, so the log cannot be created; an exception leaving this
    // call would fail the test.
    Reporter().AppException(nullptr, EConvertError(QStringLiteral("x")));
    QCOMPARE(m_heard, QStringList{QStringLiteral(":::Erro de Conversão de tipos.")});
}

void TestAppHandler::escapingEventHandlerIsLogged()
{
    // Gives null unless main() created a QuilletApplication, hence the check before use.
    auto *app = qobject_cast<QuilletApplication *>(QCoreApplication::instance());
    QVERIFY(app);
    app->installReporterHandler();

    ThrowingWidget w;
    w.raise = [] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); };
    // The event must come from new: postEvent() takes ownership and the queue deletes it after
    // delivery.
    QCoreApplication::postEvent(&w, new QEvent(QEvent::User));
    // Delivers the queued event within this call, so the checks below need no running event loop.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(w.handled, 1);
    QCOMPARE(m_heard, QStringList{QStringLiteral(":::Erro de Conversão de tipos.")});
    QCOMPARE(logLines().size(), 8);

    // A log that cannot be written inside the handler takes neither the loop
    // down nor the user's message away.
    LogFileName = m_env->file(QStringLiteral("missing/Log.log"));
    // An unknown class this time, so the message "again" is part of the reported text and tells
    // this report from the first one.
    w.raise = [] { throw std::runtime_error("again"); };
    QCoreApplication::postEvent(&w, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(w.handled, 2);
    // m_heard was not cleared in between: one line from the first event and one from this one.
    QCOMPARE(m_heard.size(), 2);
    QVERIFY(m_heard.last().endsWith(QStringLiteral("Mess: again")));

    // And the loop still delivers events afterwards.
    w.raise = nullptr;
    QCoreApplication::postEvent(&w, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(w.handled, 3);
    // The application object outlives this test, so the handler is replaced by an empty one.
    app->setExceptionHandler({});
}

// Written out because QTEST_MAIN would create a plain QApplication, and the cast in
// escapingEventHandlerIsLogged() would then give null. qExec() returns non-zero when a check
// failed, which becomes the exit code.
int main(int argc, char *argv[])
{
    QuilletApplication app(argc, argv);
    TestAppHandler t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_apphandler.moc"
