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
#include <memory>
#include <optional>

struct zip;

class ZipArchive {
public:
    // (item, percentage 0-100). While extracting, the 0 % event of a member carries, after the
    // first blank of the item text, the full path the member is written to.
    using Progresso = std::function<void(const QString &item, int percentagem)>;

    struct Resultado {
        bool ok = false;
        QString erro;          // why it failed ("" on success)
        QStringList ficheiros; // extract: the full paths written, in archive order
        // pack: the errno of a failed write of the archive (a full disk: ENOSPC); extract: that of a
        // failed write of a member's file, or ENOSPC when the folder's disk has no room for what the
        // archive declares. 0 for the rest (the archive itself at fault).
        int erroSistema = 0;
    };

    // Makes `arquivo` afresh from `ficheiros`, each under its bare name in the given order. Level
    // 0 stores; 1-9 deflate at that level. A failure leaves no archive behind.
    static Resultado pack(const QString &arquivo, const QStringList &ficheiros, int nivel,
                          const Progresso &progresso = {});
    // Up to `n` bytes into `destino`: how many; 0 at the end; -1 when the bytes cannot be had
    // (`erro` says why).
    using Fonte = std::function<qint64(char *destino, qint64 n)>;
    // Makes `arquivo` afresh: first `nomeFluxo`, read from `fonte` to its end as it comes (its
    // size known only then) and deflated at `nivel` (1-9) on several threads, never held whole;
    // then `ficheiros` as pack() adds them. A source that fails fails the archive, and a failure
    // leaves no archive behind.
    static Resultado packFluxo(const QString &arquivo, const QString &nomeFluxo, const Fonte &fonte,
                               const QStringList &ficheiros, int nivel);
    // What an extraction may write: an archive is never trusted to say how much it holds.
    struct LimitesExtraccao {
        // The only bare names taken (without regard to case); empty: any name the pattern matches.
        QStringList membros;
        // Bytes one member may have; -1: only the total bounds it.
        qint64 porMembro = -1;
        // Bytes all may add up to; -1: the free space of the folder's disk, less a reserve.
        qint64 total = -1;
        // Entries the archive may hold at all.
        qint64 entradas = 4096;
    };
    // Writes every member whose bare name matches `especificacao` (one name, or "*.dat",
    // "*.xml", "*.*", compared without regard to case) and `limites` into `pasta`, replacing
    // files of that name. Directory entries are skipped. An archive past `limites` by what it
    // declares is refused before anything is written; a member that grows past its declared size
    // or the limits as it is read, or is damaged, fails the extraction. A failed extraction
    // leaves none of the files it wrote.
    static Resultado extract(const QString &arquivo, const QString &especificacao, const QString &pasta,
                             const Progresso &progresso, const LimitesExtraccao &limites);
    // The same under the default limits.
    static Resultado extract(const QString &arquivo, const QString &especificacao, const QString &pasta,
                             const Progresso &progresso = {});
    // The reserve left free on a disk by an extraction bounded by its free space.
    static constexpr qint64 ReservaDisco = qint64(64) << 20;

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
    // What the members of an archive in memory may add up to, read whole.
    static constexpr qint64 MaximoEmMemoria = qint64(256) << 20;
    // Why an archive in memory was refused rather than found damaged: the member (empty when
    // none was reached yet) and the reason, in Portuguese.
    struct Recusa {
        QString membro;
        QString motivo;
    };
    // The members of an archive in memory; nothing when it cannot be read, a member is damaged
    // or a member's name is not a plain file name. The sizes the archive states are never
    // trusted: members are read in blocks, and one that would take the whole past `maximo`
    // bytes, as stated or as it inflates, or memory running out gives nothing with `recusa` set.
    static std::optional<QList<Entrada>> deMemoria(const QByteArray &zip, Recusa *recusa = nullptr,
                                                   qint64 maximo = MaximoEmMemoria);

    class Membro;
    // An archive opened to read its members where they lie, nothing written to disk. Members are
    // known by their bare names (compared without regard to case); an archive holding a name
    // that is not a plain file name is not opened.
    class Leitura {
    public:
        explicit Leitura(const QString &arquivo);
        ~Leitura();
        Leitura(const Leitura &) = delete;
        Leitura &operator=(const Leitura &) = delete;

        bool aberta() const { return m_arquivo != nullptr; }
        // Why it is not open ("" when it is).
        const QString &erro() const { return m_erro; }
        // The bare names of the members, directory entries left out, in archive order.
        QStringList nomes() const;
        // A member read whole, its checksum verified; nothing when it is missing, larger than
        // `maximo` bytes (as stated or as read) or damaged.
        std::optional<QByteArray> conteudo(const QString &nome, qint64 maximo) const;
        // A member read in order from its start; nullptr when it is missing or cannot be read.
        // One member at a time, and the archive outlives it.
        std::unique_ptr<Membro> abre(const QString &nome) const;

    private:
        qint64 indice(const QString &nome) const;

        zip *m_arquivo = nullptr;
        QString m_erro;
        QStringList m_nomes;
        QList<quint64> m_indices;
    };

    class Membro {
    public:
        ~Membro();
        Membro(const Membro &) = delete;
        Membro &operator=(const Membro &) = delete;

        const QString &nome() const { return m_nome; }
        // Its size once read (as the archive states it).
        qint64 tamanho() const { return m_tamanho; }
        // Up to `n` bytes into `destino`: how many; 0 at the end, once its size and checksum
        // have been verified; -1 when the member turns out damaged (see erro()).
        qint64 le(char *destino, qint64 n);
        // Why it could not be read, in Portuguese.
        const QString &erro() const { return m_erro; }

    private:
        friend class Leitura;
        friend class ZipArchive;
        struct Fluxo;
        Membro(std::unique_ptr<Fluxo> fluxo, const QString &nome, qint64 tamanho);
        // The member at `indice` of an open archive, read as le() reads; nullptr when it cannot be opened.
        static std::unique_ptr<Membro> abreIndice(zip *arquivo, quint64 indice, const QString &nome);
        qint64 falha(int codigo);

        std::unique_ptr<Fluxo> m_fluxo;
        QString m_nome;
        qint64 m_tamanho;
        QString m_erro;
    };
};
