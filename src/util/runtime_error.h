#pragma once
// The run-time error record: what a failing step raises and what an error report shows.

#include <QString>
#include <exception>
#include <string>

struct ErrorInfo {
    qint32 number = 0;      // 0 = no error pending
    QString source;         // the component that raised it
    QString description;
    // Of a server's refusal: its SQLSTATE and the server's own detail (never shown to a user;
    // the teller reads them, e.g. the other sessions of a deadlock).
    QString estadoSql{};
    QString detalheServidor{};
};

// Thrown where an error must reach the caller (argument, overflow, type mismatch...),
// carrying the classic run-time error number.
class RuntimeError : public std::exception {
public:
    explicit RuntimeError(ErrorInfo info) : m_info(std::move(info)), m_what(m_info.description.toStdString()) {}
    RuntimeError(qint32 number, const QString &description, const QString &source = QStringLiteral("Zelvani"))
        : RuntimeError(ErrorInfo{number, source, description}) {}

    const ErrorInfo &info() const noexcept { return m_info; }
    qint32 number() const noexcept { return m_info.number; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    ErrorInfo m_info;
    std::string m_what;
};

// Numbers of the classic run-time errors that the conversions raise.
namespace ErroNumero {
inline constexpr qint32 ArgumentoInvalido = 5;
inline constexpr qint32 Overflow = 6;
inline constexpr qint32 TiposIncompativeis = 13;
inline constexpr qint32 IndiceForaDoAlcance = 9;
inline constexpr qint32 DivisaoPorZero = 11;
inline constexpr qint32 FicheiroNaoEncontrado = 53;
inline constexpr qint32 AcessoNegadoFicheiro = 75;
inline constexpr qint32 CaminhoInvalido = 76;
inline constexpr qint32 ObjectoNaoDefinido = 91;
inline constexpr qint32 UsoInvalidoDeNulo = 94;
inline constexpr qint32 PropriedadeNaoSuportada = 438;
} // namespace ErroNumero
