/*
 * Turns a libcurl result code into a Portuguese sentence for the user plus a technical detail in
 * libcurl's words. describeCurlFailure looks the code up in a fixed table and takes the detail
 * from the handle's error buffer or, failing that, from libcurl's general text for the code.
 * CurlFailure::text then joins both parts for display.
 */
#include "curlerror.h"

#include <curl/curl.h>

namespace quillet::comm {

namespace {

// The text is UTF-8 and must be decoded as such, since the sentences contain accented letters.
struct Sentence {
    CURLcode code;
    const char *text;
};

// Codes the program meets in practice; anything else gets the general sentence.
const Sentence kSentences[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, "A biblioteca de transferência não tem suporte a este protocolo."},
    {CURLE_URL_MALFORMAT, "O endereço do servidor é inválido."},
    {CURLE_COULDNT_RESOLVE_HOST, "O nome do servidor não foi encontrado."},
    {CURLE_COULDNT_CONNECT, "Não foi possível conectar ao servidor."},
    {CURLE_WEIRD_SERVER_REPLY, "O servidor deu uma resposta inesperada."},
    {CURLE_REMOTE_ACCESS_DENIED, "O servidor negou o acesso."},
    {CURLE_FTP_ACCEPT_FAILED, "O servidor não abriu a conexão de dados."},
    {CURLE_FTP_ACCEPT_TIMEOUT, "O servidor não abriu a conexão de dados a tempo."},
    {CURLE_PARTIAL_FILE, "A transferência foi interrompida antes do fim."},
    {CURLE_QUOTE_ERROR, "O servidor recusou um comando."},
    {CURLE_WRITE_ERROR, "Não foi possível gravar os dados recebidos."},
    {CURLE_READ_ERROR, "Não foi possível ler os dados a enviar."},
    {CURLE_OUT_OF_MEMORY, "Memória insuficiente."},
    {CURLE_OPERATION_TIMEDOUT, "O servidor não respondeu a tempo."},
    {CURLE_SSL_CONNECT_ERROR, "Não foi possível estabelecer a conexão segura (TLS)."},
    {CURLE_ABORTED_BY_CALLBACK, "Operação cancelada."},
    {CURLE_GOT_NOTHING, "O servidor fechou a conexão sem responder."},
    {CURLE_SEND_ERROR, "Falha ao enviar dados ao servidor."},
    {CURLE_RECV_ERROR, "Falha ao receber dados do servidor."},
    {CURLE_SSL_CERTPROBLEM, "O certificado local não pôde ser usado."},
    {CURLE_SSL_CIPHER, "Não foi possível combinar a cifra da conexão segura."},
    {CURLE_PEER_FAILED_VERIFICATION, "O certificado do servidor não pôde ser verificado."},
    {CURLE_FILESIZE_EXCEEDED, "O arquivo é maior que o permitido."},
    {CURLE_USE_SSL_FAILED, "O servidor não oferece conexão segura (TLS)."},
    {CURLE_LOGIN_DENIED, "O servidor recusou o usuário ou a senha."},
    {CURLE_REMOTE_FILE_NOT_FOUND, "O arquivo não existe no servidor."},
    {CURLE_SSL_CACERT_BADFILE, "O arquivo de certificados confiáveis não pôde ser lido."},
    {CURLE_AUTH_ERROR, "Falha na autenticação no servidor."},
};

} // namespace

// With "Operação cancelada." and the detail "x" this gives "Operação cancelada. (x)"; a line break
// as separator puts the bracket on its own line. Without a detail, separator and brackets are
// dropped.
QString CurlFailure::text(const QString &separator) const
{
    return detail.isEmpty() ? sentence : sentence + separator + u'(' + detail + u')';
}

CurlFailure describeCurlFailure(int code, const char *errorBuffer)
{
    CurlFailure f;
    // Set before the search, so a code missing from the table keeps this sentence.
    f.sentence = QStringLiteral("Falha na comunicação com o servidor.");
    for (const Sentence &s : kSentences)
        if (s.code == code)
            f.sentence = QString::fromUtf8(s.text);
    const QString buffer = QString::fromUtf8(errorBuffer ? errorBuffer : "").trimmed();
    // libcurl does not fill the buffer for every failure, so a null, empty or blank one gives way
    // to the standard text for the code.
    f.detail = buffer.isEmpty() ? QString::fromUtf8(curl_easy_strerror(CURLcode(code))) : buffer;
    return f;
}

} // namespace quillet::comm
