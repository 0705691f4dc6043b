#pragma once
// Error classes of the program. Each class of the exception handler's table
// has its own C++ type; the handler looks at the exact class name, so every
// type reports its own name through className() (a derived class never passes
// for its base).

#include <QString>
#include <exception>

namespace quillet {

class Exception : public std::exception {
public:
    explicit Exception(QString message = {}) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }
    virtual const char *className() const noexcept { return "Exception"; }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define QUILLET_EXCEPTION(Name, Base)                                              \
    class Name : public Base {                                                     \
    public:                                                                        \
        using Base::Base;                                                          \
        const char *className() const noexcept override { return #Name; }          \
    };

// The hierarchy follows the run-time library the program's error texts come from.
QUILLET_EXCEPTION(EAbort, Exception)
QUILLET_EXCEPTION(EHeapException, Exception)
QUILLET_EXCEPTION(EOutOfMemory, EHeapException)
QUILLET_EXCEPTION(EInvalidPointer, EHeapException)
QUILLET_EXCEPTION(EInOutError, Exception)
QUILLET_EXCEPTION(EExternal, Exception)
QUILLET_EXCEPTION(EExternalException, EExternal)
QUILLET_EXCEPTION(EIntError, EExternal)
QUILLET_EXCEPTION(EDivByZero, EIntError)
QUILLET_EXCEPTION(ERangeError, EIntError)
QUILLET_EXCEPTION(EIntOverflow, EIntError)
QUILLET_EXCEPTION(EMathError, EExternal)
QUILLET_EXCEPTION(EInvalidOp, EMathError)
QUILLET_EXCEPTION(EZeroDivide, EMathError)
QUILLET_EXCEPTION(EOverflow, EMathError)
QUILLET_EXCEPTION(EUnderflow, EMathError)
QUILLET_EXCEPTION(EAccessViolation, EExternal)
QUILLET_EXCEPTION(EPrivilege, EExternal)
QUILLET_EXCEPTION(EControlC, EExternal)
QUILLET_EXCEPTION(EStackOverflow, EExternal)
QUILLET_EXCEPTION(EInvalidCast, Exception)
QUILLET_EXCEPTION(EConvertError, Exception)
QUILLET_EXCEPTION(EVariantError, Exception)
QUILLET_EXCEPTION(EPropReadOnly, Exception)
QUILLET_EXCEPTION(EPropWriteOnly, Exception)
QUILLET_EXCEPTION(EAssertionFailed, Exception)
QUILLET_EXCEPTION(EAbstractError, Exception)
QUILLET_EXCEPTION(EIntfCastError, Exception)
QUILLET_EXCEPTION(EInvalidContainer, Exception)
QUILLET_EXCEPTION(EInvalidInsert, Exception)
QUILLET_EXCEPTION(EPackageError, Exception)
QUILLET_EXCEPTION(EOSError, Exception)
QUILLET_EXCEPTION(EWin32Error, EOSError)
QUILLET_EXCEPTION(ESafecallException, Exception)
QUILLET_EXCEPTION(EMonitor, Exception)
QUILLET_EXCEPTION(EMonitorLockException, Exception)
QUILLET_EXCEPTION(ENoMonitorSupportException, Exception)
QUILLET_EXCEPTION(EProgrammerNotFound, Exception)
QUILLET_EXCEPTION(ENotImplemented, Exception)
QUILLET_EXCEPTION(EArgumentException, Exception)
QUILLET_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
QUILLET_EXCEPTION(EArgumentNilException, EArgumentException)
QUILLET_EXCEPTION(EPathTooLongException, Exception)
QUILLET_EXCEPTION(ENotSupportedException, Exception)
QUILLET_EXCEPTION(EDirectoryNotFoundException, Exception)
QUILLET_EXCEPTION(EFileNotFoundException, Exception)
QUILLET_EXCEPTION(EListError, Exception)
QUILLET_EXCEPTION(EInvalidOpException, Exception)
QUILLET_EXCEPTION(ENoConstructException, Exception)
QUILLET_EXCEPTION(EInvalidOperation, Exception)
QUILLET_EXCEPTION(EThread, Exception)
QUILLET_EXCEPTION(EStreamError, Exception)
QUILLET_EXCEPTION(EFCreateError, EStreamError)
QUILLET_EXCEPTION(EFOpenError, EStreamError)

// The message of a captured error: our own text, what() of a standard
// exception, or a fixed text for anything else.
inline QString errorMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

} // namespace quillet
