#pragma once
// The program's one zip archive: files packed under their bare names and extracted into a
// folder, and the single-file archives kept in memory. A member is only ever written under a
// plain file name inside the destination folder: whatever path an archive gives it, only the
// text after its last "/" or "\" is used, and an empty, "." or ".." name fails the extraction.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ZipArchive {
public:
    // (item, percentage 0-100). While extracting, the 0 % event of a member carries, after the
    // first blank of the item text, the full path the member is written to.
    using Progresso = std::function<void(const QString &item, int percentagem)>;

    struct Resultado {
        bool ok = false;
        QString erro;          // why it failed ("" on success)
        QStringList ficheiros; // extract: the full paths written, in archive order
    };

    // Makes `arquivo` afresh from `ficheiros`, each under its bare name in the given order. Level
    // 0 stores; 1-9 deflate at that level. A failure leaves no archive behind.
    static Resultado pack(const QString &arquivo, const QStringList &ficheiros, int nivel,
                          const Progresso &progresso = {});
    // Writes every member whose bare name matches `especificacao` (one name, or "*.dat",
    // "*.xml", "*.*", compared without regard to case) into `pasta`, replacing files of that
    // name. Directory entries are skipped. A damaged member fails the extraction.
    static Resultado extract(const QString &arquivo, const QString &especificacao, const QString &pasta,
                             const Progresso &progresso = {});

    // The text after the last "/" or "\".
    static QString nomeBase(const QString &caminho);
    // True for a name that stays inside the folder it is written to (no separator, not empty,
    // not "." or "..", no NUL).
    static bool nomeSimples(const QString &nome);

    struct Entrada {
        QString nome;
        QByteArray conteudo;
    };
    // An archive in memory holding one file under `nome`. Throws RuntimeError when it cannot be made.
    static QByteArray emMemoria(const QString &nome, const QByteArray &conteudo);
    // The members of an archive in memory; nothing when it cannot be read, a member is damaged
    // or a member's name is not a plain file name.
    static std::optional<QList<Entrada>> deMemoria(const QByteArray &zip);
};
