#pragma once
// The item log of a report document: one record per drawn text or line (value, position in
// mm, page, font, alignment, kind), kept in memory and written as the XML file that the
// spreadsheet export reads. Each document has a private temporary folder for it.

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <atomic>
#include <cstddef>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

class QIODevice;

struct ItemRegisto {
    QVariant valor;
    float posX = 0;
    float posY = 0;
    int pagina = 0;
    QString fonteNome;
    qint16 fonteTamanho = 0;
    bool sublinhado = false;
    bool negrito = false;
    bool italico = false;
    int tp = 1;          // 1 single-line text, 0 paragraph or memo, 2 line
    int alinhamento = 0; // 0 left, 1 centred, 2 right, 3 justified
    float x2 = 0;
    float y2 = 0;
    float pi = 0; // InicialLine, mm
    float pe = 0; // JumpLine, mm (0 while it is the page height)
};

// The items in fixed blocks: a long report adds millions, and a block once filled never moves.
class ItensRegisto {
public:
    static constexpr std::size_t PorBloco = 4096;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ItemRegisto;
        using difference_type = std::ptrdiff_t;
        using pointer = const ItemRegisto *;
        using reference = const ItemRegisto &;

        const_iterator() = default;
        reference operator*() const { return (*m_dono)[m_i]; }
        pointer operator->() const { return &(*m_dono)[m_i]; }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator c = *this;
            ++m_i;
            return c;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_i == b.m_i; }

    private:
        friend class ItensRegisto;
        const_iterator(const ItensRegisto *dono, std::size_t i) : m_dono(dono), m_i(i) {}
        const ItensRegisto *m_dono = nullptr;
        std::size_t m_i = 0;
    };

    void push_back(ItemRegisto item);
    std::size_t size() const { return m_tamanho; }
    bool empty() const { return m_tamanho == 0; }
    const ItemRegisto &operator[](std::size_t i) const { return m_blocos[i / PorBloco][i % PorBloco]; }
    const ItemRegisto &back() const { return m_blocos.back().back(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_tamanho}; }

private:
    std::vector<std::vector<ItemRegisto>> m_blocos;
    std::size_t m_tamanho = 0;
};

// The log's private folder and file. A write may go on in the background: readers wait for it
// with espera(); dropping the folder first stops the write, so no thread is left writing into
// a removed folder.
class FicheiroRegisto {
public:
    // A fresh private folder; the file is `nome` in it.
    explicit FicheiroRegisto(const QString &nome);
    ~FicheiroRegisto();
    FicheiroRegisto(const FicheiroRegisto &) = delete;
    FicheiroRegisto &operator=(const FicheiroRegisto &) = delete;

    // The full file name; blank when the folder could not be made.
    QString caminho() const { return m_caminho; }
    // Writes `itens` now, replacing the file; false when it cannot.
    bool grava(const ItensRegisto &itens);
    // Starts writing `itens` on a worker thread. The file exists (empty) at once and is
    // replaced by the whole log when the write is over.
    void gravaEmFundo(std::shared_ptr<const ItensRegisto> itens);
    // A background write not yet over.
    bool emCurso() const { return m_escritor.joinable() && !m_acabou.load(std::memory_order_acquire); }
    // Waits for a background write; true when the file is complete.
    bool espera();
    // Stops a write still going on and deletes the file.
    void apaga();

private:
    void para();

    QTemporaryDir m_pasta;
    QString m_caminho;
    std::thread m_escritor;
    std::atomic<bool> m_parar{false};
    std::atomic<bool> m_acabou{true};
    bool m_ok = false;
};

class RegistoItens {
public:
    RegistoItens();
    ~RegistoItens();
    RegistoItens(const RegistoItens &) = delete;
    RegistoItens &operator=(const RegistoItens &) = delete;

    // A new log: count 0, a fresh private folder and the file name in it.
    void inicia();
    void adiciona(ItemRegisto item);
    // Writes the whole log to ficheiro(), replacing it; false when it cannot.
    bool grava() const;
    // Writes it on a worker thread (see FicheiroRegisto); the items may still grow meanwhile.
    void gravaEmFundo();
    // The log as the file holds it.
    QByteArray xml() const;
    QString ficheiro() const { return m_ficheiro; }
    int contagem() const { return int(m_itens->size()); }
    const ItensRegisto &itens() const { return *m_itens; }
    void limpa();
    // Stops a background write and deletes the file when it exists.
    void apagaFicheiro() const;
    // The private folder and its file, shared with whoever reads the file (the preview).
    std::shared_ptr<FicheiroRegisto> pasta() const { return m_pasta; }
    // Hands the folder over to whoever outlives the surface.
    std::shared_ptr<FicheiroRegisto> tomaPasta();

    // Writes `itens` as the XML document to `destino`; stops early (false) once `parar` is set.
    static bool escreveXml(const ItensRegisto &itens, QIODevice &destino,
                           const std::atomic<bool> *parar = nullptr);

    // The file name: executable base name, hour, "_", minute, second (no padding), ".xml".
    static QString nomeFicheiro(const QString &executavel, const QTime &hora);
    // The data type the spreadsheet export reads from a value drawn with alignment `a`.
    static QString tipoDados(const QVariant &valor, int alinhamento);
    // Two "-" at positions 3 or 6 and 5 or 8 of a stored date-like text.
    static bool pareceData(const QString &texto);
    // Reads as a number in the regional settings.
    static bool numerico(const QVariant &valor);
    // 7 significant digits with the regional separator, no trailing zeros.
    static QString textoSimples(float valor);
    // PosX 12.5 -> "0012,50".
    static QString chaveOrdem(float valor);

private:
    std::shared_ptr<FicheiroRegisto> m_pasta;
    QString m_ficheiro;
    std::shared_ptr<ItensRegisto> m_itens;
};
