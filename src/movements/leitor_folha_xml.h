#pragma once
// The XML of a workbook part, streamed out of the archive a tag at a time. Only the tag being
// read is held: character data that nobody asks for (blanks between tags, comments) is passed
// over as it streams by, and text that is asked for is read up to a limit the caller gives.
// Names are compared without their prefix, as the parts' own namespaces make them unique.
// Failures raise RuntimeError with the reader's Portuguese texts.

#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <zip.h>

// Why libzip could not read the archive or one of its parts, in Portuguese (libzip speaks English).
QString CausaZip(int codigoZip);

// What one reading of a workbook may inflate in all, across its parts: a small file whose
// parts inflate far beyond it is a compression bomb, not a sheet.
class OrcamentoLeitura {
public:
    OrcamentoLeitura(QString ficheiro, quint64 limite)
        : m_ficheiro(std::move(ficheiro))
        , m_limite(limite)
    {
    }
    // The file's name, for the messages.
    const QString &ficheiro() const { return m_ficheiro; }
    // Counts `n` more inflated bytes; raises the failure past the limit.
    void consome(quint64 n);

private:
    QString m_ficheiro;
    quint64 m_limite;
    quint64 m_usado = 0;
};

class ParteXml {
public:
    enum class Token { Inicio, Fim, FimDocumento };
    struct Atributo {
        std::string_view nome; // as written, prefix included
        std::string_view cru;  // the value as written
    };

    // What is read from the archive at a time (the buffer grows past it only for a long tag).
    static constexpr std::size_t BlocoPadrao = std::size_t(256) << 10;

    // The part `nome` of the archive; existe() is false when the archive has no such part. The
    // fuzz targets pass a small `bloco` (16 at the least) so that short parts refill too.
    ParteXml(zip_t *z, const QString &nome, OrcamentoLeitura &orcamento, std::size_t bloco = BlocoPadrao);
    ParteXml(const ParteXml &) = delete;
    ParteXml &operator=(const ParteXml &) = delete;

    bool existe() const { return m_ficheiro != nullptr; }

    // The next start or end tag (an empty-element tag gives both), passing over what lies
    // between. FimDocumento once the root element has closed and the part has ended.
    Token seguinte();
    // The current tag's name, prefix left out. Names and values stay valid until the next call
    // of seguinte() or texto().
    std::string_view nome() const { return m_nome; }
    // The value of the current start tag's attribute `local` (unprefixed), entities replaced;
    // empty when absent; valid until the next call on this object.
    std::string_view atributo(std::string_view local);
    // The value of a prefixed attribute (`r:id`) of that local name, xmlns declarations left out.
    std::string_view atributoPrefixado(std::string_view local);
    // The current start tag's attributes, for a caller that wants several; valor() gives a
    // value with its entities replaced, valid until the next call on this object.
    const std::vector<Atributo> &atributos() const { return m_atributos; }
    std::string_view valor(const Atributo &a);

    // Right after a start tag: appends the character data up to the next tag (through
    // comments and CDATA sections) to `destino`, as UTF-8 with entities replaced. False,
    // with the rest left unread, once `destino` would pass `maximo` bytes.
    bool texto(std::string &destino, std::size_t maximo);

private:
    [[noreturn]] void invalido(const QString &motivo) const;
    bool enche();
    std::size_t disponivel() const { return m_fim - m_pos; }
    bool garante(std::size_t n);
    void saltaAte(std::string_view fecho);
    void leMarcaInicio();
    void leMarcaFim();
    void leEspecial();
    bool acrescentaTexto(std::string &destino, std::size_t ate, bool cortado, std::size_t maximo);
    void detectaCodificacao();

    QString m_parte;
    OrcamentoLeitura &m_orcamento;
    struct FechaParte {
        void operator()(zip_file_t *f) const { zip_fclose(f); }
    };
    // Closed however the constructor ends: its first reads may throw.
    std::unique_ptr<zip_file_t, FechaParte> m_ficheiro;
    std::size_t m_bloco;
    std::vector<char> m_buf;
    std::size_t m_pos = 0;
    std::size_t m_fim = 0;
    bool m_acabou = false;
    bool m_zipAcabou = false;
    quint64 m_lidos = 0;
    int m_utf16 = 0; // 0 no; 1 little-endian; 2 big-endian
    std::vector<char> m_cru;
    std::string m_restoUtf16;

    std::string_view m_nome;
    std::vector<Atributo> m_atributos;
    std::string m_valorDescodificado;
    std::vector<std::string> m_pilha;
    std::size_t m_profundidade = 0;
    bool m_fimPendente = false;
    bool m_raizVista = false;
    bool m_inicioLido = false;
};
