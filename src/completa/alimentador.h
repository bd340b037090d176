#pragma once
// Feeds bytes read from a source (an archive's member) to a child's standard input from a
// thread of its own, through a pipe the child opens as its input file. Each block goes out only
// once the next one has been read: the last one only when the source has reached its end
// (an archive's member with its checksum verified), never when it turns out damaged. Whatever
// the feeding thread meets, an exception included, reaches the waiter as the feeding's end:
// the thread never lets one go.

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

class Alimentador {
public:
    // Up to `n` bytes into `destino`: how many, 0 at the end, -1 when the source is damaged.
    using Le = std::function<qint64(char *destino, qint64 n)>;
    // Why the source is damaged, once `Le` gave -1.
    using Erro = std::function<QString()>;
    // Completa: read to its end. Cortada: the child stopped reading first (or the feeding was
    // given up). Danificada: the source said it is damaged. Falhou: the feeding thread met an
    // exception (out of memory, ...), told by erro() and numero().
    enum class Fim { Completa, Cortada, Danificada, Falhou };

    // `inteira`: read to its end (and so verified) even when the child stops reading first.
    // `nome` names the source in the feeding's own failures ("O ficheiro ... é demasiado grande").
    Alimentador(Le le, Erro erro, bool inteira, QString nome);
    ~Alimentador();
    Alimentador(const Alimentador &) = delete;
    Alimentador &operator=(const Alimentador &) = delete;

    bool valido() const { return m_escrita >= 0; }
    const QString &erro() const { return m_erro; }
    // The error number of a failure the feeding thread met (0 for the others).
    qint32 numero() const { return m_numero; }
    // The reading end as a file the child's standard input opens.
    QString ficheiroLeitura() const;

    // Before comeca(): once `desistida` says so, the feeding ends where it is, the rest of a
    // whole source unread (the work it was for was given up).
    void desisteQuando(std::function<bool()> desistida) { m_desistida = std::move(desistida); }

    // After the child has started with its own reading end: ours goes and the feeding begins.
    // `aoFalhar` runs on the feeding thread when the source turns out damaged or the feeding
    // fails: it stops the child, which could otherwise wait for the rest forever.
    void comeca(std::function<void()> aoFalhar);

    // Once the child has ended: waits for the feeding. What the child left unread of a whole
    // source is still read through, so that a damaged one is known as such even when the child
    // gave up on it first.
    Fim termina();

private:
    static void fecha(int &fd);
    void esperaEspaco();
    bool escreve(const char *d, qint64 n);
    void alimenta();
    void alimentaProtegido();

    Le m_le;
    Erro m_erroFonte;
    const bool m_inteira;
    const QString m_nome;
    int m_leitura = -1, m_escrita = -1;
    int m_capacidade = 0;
    std::function<void()> m_aoFalhar;
    std::function<bool()> m_desistida;
    std::thread m_thread;
    std::atomic<bool> m_parar{false}, m_desistir{false};
    Fim m_fim = Fim::Cortada;
    QString m_erro;
    qint32 m_numero = 0;
};
