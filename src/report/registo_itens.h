#pragma once
// The item log of a report document: one record per drawn text or line (value, position in
// mm, page, font, alignment, kind), kept in memory and written in one piece as the XML file
// that the spreadsheet export reads. Each document has a private temporary folder for it.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QTemporaryDir;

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
    // The log as the file holds it.
    QByteArray xml() const;
    QString ficheiro() const { return m_ficheiro; }
    int contagem() const { return int(m_itens.size()); }
    const std::vector<ItemRegisto> &itens() const { return m_itens; }
    void limpa();
    // Deletes the file when it exists.
    void apagaFicheiro() const;
    // Hands the private folder (and with it the file) to whoever outlives the surface.
    std::unique_ptr<QTemporaryDir> tomaPasta();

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
    std::unique_ptr<QTemporaryDir> m_pasta;
    QString m_ficheiro;
    std::vector<ItemRegisto> m_itens;
};
