// The application exception handler: error classes to Portuguese texts.

#include "errorcontext.h"
#include "myexception.h"
#include "textroutines.h"

#include <QHash>

#include <cxxabi.h>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeindex>
#include <typeinfo>
#include <variant>

namespace quillet {

namespace {

// One row of the table that classTexts() builds. The type_index is the lookup key, and text points
// to a string literal, so the row owns nothing.
struct ClassText {
    std::type_index type;
    const char *text;
};

// typeid is applied to the class name, so the row holds exactly that type. A class listed here
// needs its full definition in scope, not just a forward declaration.
#define QUILLET_TEXT(Class, Text) {std::type_index(typeid(Class)), Text}

// Exact classes only: a class derived from one of these is not in the table.
const QHash<std::type_index, QString> &classTexts()
{
    // Built by the lambda on the first call and kept until the program ends. The language
    // guarantees that threads arriving together during that first call wait for a single
    // initialisation, so the map needs no lock as long as nobody modifies it afterwards.
    static const QHash<std::type_index, QString> texts = [] {
        const ClassText table[] = {
            QUILLET_TEXT(EInvalidOperation, "Operação inválida."),
            QUILLET_TEXT(EInvalidPointer, "Erro de Ponteiro."),
            QUILLET_TEXT(EAbort, "Abort exception."),
            QUILLET_TEXT(EConvertError, "Erro de Conversão de tipos."),
            QUILLET_TEXT(EDivByZero, "Divisão por zero."),
            QUILLET_TEXT(EInOutError, "Erro de entrada e saída."),
            QUILLET_TEXT(EIntOverflow, "Overflow em inteiro."),
            QUILLET_TEXT(EInvalidCast, "TypeCast inválido."),
            QUILLET_TEXT(EInvalidOp, "Operação de ponto flutuante inválida."),
            QUILLET_TEXT(EOutOfMemory, "Memória insuficiente."),
            QUILLET_TEXT(EOverflow, "Resultado de um cálculo com número real excedeu o limite."),
            QUILLET_TEXT(ERangeError, "Valor excede o limite do tipo inteiro ao qual foi atribuída"),
            QUILLET_TEXT(EUnderflow, "Resultado de um cálculo com número real é menor que a faixa válida"),
            QUILLET_TEXT(EVariantError, "Erro em operação com variant"),
            QUILLET_TEXT(EZeroDivide, "Divisão de real por zero"),
            QUILLET_TEXT(EArgumentException, "Erro de argumento."),
            QUILLET_TEXT(EArgumentOutOfRangeException, "Erro de argumento Limite fora do permitido."),
            QUILLET_TEXT(EArgumentNilException, "Argumento nulo não permitido"),
            QUILLET_TEXT(EPathTooLongException, "Caminho muito longo."),
            QUILLET_TEXT(ENotSupportedException, "Não suportado."),
            QUILLET_TEXT(EDirectoryNotFoundException, "Pasta não encontrada"),
            QUILLET_TEXT(EFileNotFoundException, "Arquivo não encontrado"),
            QUILLET_TEXT(EListError, "Erro de listagem."),
            QUILLET_TEXT(EInvalidOpException, "Operação inválida."),
            QUILLET_TEXT(ENoConstructException, "Sem construtor."),
            QUILLET_TEXT(EHeapException, "Erro no heap."),
            QUILLET_TEXT(EExternal, "Erro externo."),
            QUILLET_TEXT(EExternalException, "Erro externo."),
            QUILLET_TEXT(EMathError, "Erro de comparação."),
            QUILLET_TEXT(EPrivilege, "Privilégio requerido."),
            QUILLET_TEXT(EStackOverflow, "Stack Overflow."),
            QUILLET_TEXT(EControlC, "Erro de Controle."),
            QUILLET_TEXT(EPropReadOnly, "Erro de leitura de propriedade."),
            QUILLET_TEXT(EPropWriteOnly, "Erro de escrita em propiedade."),
            QUILLET_TEXT(EAssertionFailed, "Assertion Falhou."),
            QUILLET_TEXT(EAbstractError, "Erro abstrato."),
            QUILLET_TEXT(EIntfCastError, "IntF Cast Error."),
            QUILLET_TEXT(EInvalidContainer, "Container inválido."),
            QUILLET_TEXT(EInvalidInsert, "Inserção inválida."),
            QUILLET_TEXT(EPackageError, "Erro de Pacote."),
            QUILLET_TEXT(EOSError, "Erro do Sistem Operacional."),
            QUILLET_TEXT(EWin32Error, "Erro em Win32."),
            QUILLET_TEXT(ESafecallException, "SafeCall Error."),
            QUILLET_TEXT(EMonitor, "Monitor Error."),
            QUILLET_TEXT(EMonitorLockException, "Erro de trancamento de Monitor."),
            QUILLET_TEXT(ENoMonitorSupportException, "Monitor não suportado."),
            QUILLET_TEXT(EProgrammerNotFound, "Programmer não encontrado."),
            QUILLET_TEXT(ENotImplemented, "Não implementado."),
        };
        QHash<std::type_index, QString> h;
        // The literals are turned into QString once, here, rather than on each error. Inserting
        // the same class twice would keep only the later text, so a class should have one row.
        for (const ClassText &c : table)
            h.insert(c.type, QString::fromUtf8(c.text));
        return h;
    }();
    return texts;
}

#undef QUILLET_TEXT

// Turns a type_info name into the readable one, for example "St9bad_alloc" into "std::bad_alloc"
// and "i" into "int". When the name can't be demangled the raw one is returned, so the log still
// shows something to search for.
QString demangle(const char *name)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter and not
    // delete. On failure it returns null, which the unique_ptr leaves alone.
    std::unique_ptr<char, void (*)(void *)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                  std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : name);
}

// Stands for a thrown object that is not one of our classes: it never
// matches the table, and it reports the thrown type's own name.
class ForeignError : public Exception {
public:
    // m_utf8 is made from the member m_typeName because the parameter has already been moved from.
    // This relies on m_typeName being declared before m_utf8, since members are initialised in
    // declaration order.
    ForeignError(QString typeName, QString message)
        : Exception(std::move(message)), m_typeName(std::move(typeName)), m_utf8(m_typeName.toUtf8())
    {
    }
    // The pointer leads into m_utf8 and is valid only while this object lives. Converting in the
    // constructor leaves nothing here that could throw.
    const char *className() const noexcept override { return m_utf8.constData(); }

private:
    QString m_typeName;
    QByteArray m_utf8;
};

// what() is a plain byte string with no stated encoding; it is read in the locale's, which is what
// system error messages normally use.
QString whatText(const std::exception &e) { return QString::fromLocal8Bit(e.what()); }

} // namespace

void TMyException::AppException(QObject *Sender, const Exception &E)
{
    Q_UNUSED(Sender);
    const ErrorContext &ctx = errorContext();
    // Empty parts keep their colons, so the fields stay in place: with no context set, a division
    // by zero gives ":::Divisão por zero."
    const QString context = ctx.unit + QLatin1Char(':') + ctx.operation + QLatin1Char(':') + ctx.phrase;

    QString text;
    // The message is tested before the class, so this text wins even for a class that has its own
    // row in the table.
    if (SameTextAscii(E.message(), u"INVALID POINTER OPERATION")) {
        text = QStringLiteral("Operação de ponteiro inválida.");
    } else {
        // Exception is polymorphic, so typeid gives the class actually thrown, not Exception. For
        // a class with a row, the fixed text replaces E.message(), which then doesn't appear in
        // the line. A class without one yields an empty string, the signal for the fallback below.
        text = classTexts().value(std::type_index(typeid(E)));
    }

    if (text.isEmpty()) {
        // Reached only by classes outside the table. Unlike the table, dynamic_cast also accepts
        // classes derived from these two.
        const bool silent = dynamic_cast<const EAccessViolation *>(&E) != nullptr
                            || dynamic_cast<const EThread *>(&E) != nullptr
                            || E.message().contains(QStringLiteral("Thread Error: Identificador inválido"));
        if (silent) {
            // No new line is composed for these errors; the callback receives FLogString as it
            // stands.
            if (FOnException)
                FOnException(FLogString);
            return;
        }
        text = QStringLiteral("Exceção desconhecida. ClassType:") + QString::fromUtf8(E.className())
               + QStringLiteral(" Mess: ") + E.message();
    }

    const QString line = context + QLatin1Char(':') + text;
    SetiLogString(line);
    SetiLogString(line);
    if (FOnException)
        FOnException(line);
}

// Standard exceptions take the class nearest to what raised them:
//   std::bad_alloc (and bad_array_new_length)  -> EOutOfMemory
//   std::bad_cast (bad_any_cast too)            -> EInvalidCast
//   std::bad_variant_access                     -> EVariantError
//   std::out_of_range (container .at())         -> EListError
//   std::invalid_argument                       -> EArgumentException
//   std::domain_error                           -> EInvalidOp
//   std::overflow_error                         -> EOverflow
//   std::underflow_error                        -> EUnderflow
//   std::range_error                            -> ERangeError
//   std::ios_base::failure                      -> EInOutError
//   std::system_error (other)                   -> EOSError
// Any other standard exception, and anything thrown that is not an
// exception at all, gives the unknown-class line with its demangled type
// name (and what() as the message when there is one).
void TMyException::AppException(QObject *Sender, std::exception_ptr E)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it has to be stopped here.
    if (!E)
        return;
    // Rethrowing is the only portable way to get at the type inside an exception_ptr. The order of
    // the handlers matters: the first match wins, so derived classes must come before their bases.
    // An exception leaving one of the handlers isn't caught by its siblings and reaches the
    // caller.
    try {
        std::rethrow_exception(E);
    } catch (const Exception &e) {
        // Caught by reference, so the object keeps its real class for the typeid lookup in the
        // other overload.
        AppException(Sender, e);
    } catch (const std::bad_alloc &e) {
        AppException(Sender, EOutOfMemory(whatText(e)));
    } catch (const std::bad_variant_access &e) {
        AppException(Sender, EVariantError(whatText(e)));
    } catch (const std::bad_cast &e) {
        AppException(Sender, EInvalidCast(whatText(e)));
    } catch (const std::out_of_range &e) {
        AppException(Sender, EListError(whatText(e)));
    } catch (const std::invalid_argument &e) {
        AppException(Sender, EArgumentException(whatText(e)));
    } catch (const std::domain_error &e) {
        AppException(Sender, EInvalidOp(whatText(e)));
    } catch (const std::overflow_error &e) {
        AppException(Sender, EOverflow(whatText(e)));
    } catch (const std::underflow_error &e) {
        AppException(Sender, EUnderflow(whatText(e)));
    } catch (const std::range_error &e) {
        AppException(Sender, ERangeError(whatText(e)));
    } catch (const std::ios_base::failure &e) {
        // Must precede std::system_error, from which ios_base::failure derives since C++11;
        // otherwise stream errors would be reported as EOSError.
        AppException(Sender, EInOutError(whatText(e)));
    } catch (const std::system_error &e) {
        AppException(Sender, EOSError(whatText(e)));
    } catch (const std::exception &e) {
        // For std::runtime_error("x") the text becomes "Exceção desconhecida.
        // ClassType:std::runtime_error Mess: x".
        AppException(Sender, ForeignError(demangle(typeid(e).name()), whatText(e)));
    } catch (...) {
        // Inside catch (...) there is no object to apply typeid to, so the runtime is asked for
        // the type. It may return null, for instance for an exception from another language. A
        // thrown int is reported as ClassType:int with an empty message.
        const std::type_info *type = abi::__cxa_current_exception_type();
        AppException(Sender, ForeignError(type ? demangle(type->name()) : QStringLiteral("unknown"), QString()));
    }
}

} // namespace quillet
