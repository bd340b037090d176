/*
 * Turns rich text into plain characters with one format record for each, in a single pass over the
 * input. le() moves one cursor and hands braces, control words and plain characters to the methods
 * for them. The current state says where characters go: into the font table, the colour table,
 * nowhere or the output. An opening brace saves that state and the closing one brings it back, so
 * formatting ends with its group. The font and colour tables outlive groups and must come before
 * the text that uses them, since emite() resolves numbers as it writes.
 */
#include "report/leitor_rtf.h"

#include "util/cp1252.h"

#include <QHash>
#include <QSet>

namespace {

struct Estado {
    // -1 means that no font was chosen; emite() then uses m_fontePorOmissao.
    int fonte = -1;
    // In half-points: 24 is 12 points.
    int meiosPontos = 24;
    bool negrito = false, italico = false, sublinhado = false, riscado = false;
    int cor = 0;
    int alinhamento = 0;
    int uc = 1;
    enum class Destino { Texto, Ignora, Fontes, Cores } destino = Destino::Texto;
};

class Leitor {
public:
    explicit Leitor(const QString &rtf) : m_s(rtf) {}

    TextoRtf le()
    {
        m_cores.append(0); // index 0: automatic colour
        while (m_i < m_s.size()) {
            const QChar ch = m_s.at(m_i);
            if (ch == u'{') {
                ++m_i;
                m_pilha.append(m_e);
                // Lets controlo() accept \* as the opening of an ignorable group; text and control
                // words clear it.
                m_grupoNovo = true;
            } else if (ch == u'}') {
                ++m_i;
                fechaGrupo();
            } else if (ch == u'\\') {
                controlo();
            } else {
                ++m_i;
                m_grupoNovo = false;
                if (ch == u'\r' || ch == u'\n')
                    continue;
                texto(ch);
            }
        }
        return m_saida;
    }

private:
    // A font name still open is stored before the state goes back, since afterwards the
    // destination is no longer known. A closing brace without an opening one leaves the state as
    // it is.
    void fechaGrupo()
    {
        if (m_e.destino == Estado::Destino::Fontes && !m_nomeFonte.isEmpty())
            guardaFonte();
        if (m_pilha.isEmpty())
            return;
        m_e = m_pilha.takeLast();
    }

    void guardaFonte()
    {
        QString nome = m_nomeFonte.trimmed();
        if (nome.endsWith(u';'))
            nome.chop(1);
        m_fontes.insert(m_fonteEmLeitura, nome.trimmed());
        m_nomeFonte.clear();
    }

    void texto(QChar ch)
    {
        switch (m_e.destino) {
        case Estado::Destino::Ignora:
            return;
        case Estado::Destino::Fontes:
            if (ch == u';') {
                m_nomeFonte += ch;
                guardaFonte();
            } else {
                m_nomeFonte += ch;
            }
            return;
        case Estado::Destino::Cores:
            if (ch == u';') {
                // An entry without values is the automatic colour.
                const quint32 cor = m_corIniciada ? m_corActual : 0;
                // The first entry replaces the automatic colour le() put at index 0, so positions
                // match the \cf numbers. The table ";\red255\green0\blue0;" gives index 0 the
                // value 0 and index 1 the value 0x0000FF.
                if (m_entradasCor == 0)
                    m_cores[0] = cor;
                else
                    m_cores.append(cor);
                ++m_entradasCor;
                m_corActual = 0;
                m_corIniciada = false;
            }
            return;
        case Estado::Destino::Texto:
            break;
        }
        if (m_saltar > 0) {
            --m_saltar;
            return;
        }
        emite(ch);
    }

    // Adds the character and its format together, which keeps texto and formatos the same length.
    // A font number missing from the table gives an empty name, a colour number outside it gives
    // 0.
    void emite(QChar ch)
    {
        FormatoCaracter f;
        const int fonte = m_e.fonte >= 0 ? m_e.fonte : m_fontePorOmissao;
        f.fonte = m_fontes.value(fonte);
        f.tamanho = m_e.meiosPontos / 2.0;
        f.negrito = m_e.negrito;
        f.italico = m_e.italico;
        f.sublinhado = m_e.sublinhado;
        f.riscado = m_e.riscado;
        f.cor = (m_e.cor >= 0 && m_e.cor < m_cores.size()) ? m_cores[m_e.cor] : 0;
        f.alinhamento = m_e.alinhamento;
        m_saida.texto += ch;
        m_saida.formatos.append(f);
    }

    void controlo()
    {
        ++m_i; // the backslash
        if (m_i >= m_s.size())
            return;
        const QChar c = m_s.at(m_i);
        if (!c.isLetter()) {
            ++m_i;
            const bool novo = m_grupoNovo;
            m_grupoNovo = false;
            if (c == u'*' && novo) {
                m_e.destino = Estado::Destino::Ignora;
            } else if (c == u'\'') {
                const bool ok = m_i + 2 <= m_s.size();
                const int byte = ok ? m_s.mid(m_i, 2).toInt(nullptr, 16) : 0;
                m_i += 2;
                texto(QChar(cp1252::paraUnicode(static_cast<unsigned char>(byte))));
            } else if (c == u'\\' || c == u'{' || c == u'}') {
                texto(c);
            } else if (c == u'~') {
                texto(QChar(0xA0));
            } else if (c == u'_') {
                texto(u'-');
            } else if (c == u'\r' || c == u'\n') {
                // A backslash before a line break is a paragraph end. If the source has CR LF, the
                // CR gives both characters here and le() skips the LF.
                texto(u'\r');
                texto(u'\n');
            }
            return;
        }
        // Just ASCII letters form a word. A backslash before another letter gives an empty word
        // that matches nothing, and le() then reads the letter as text.
        qsizetype ini = m_i;
        while (m_i < m_s.size() && m_s.at(m_i).isLetter() && m_s.at(m_i).unicode() < 128)
            ++m_i;
        const QString palavra = m_s.mid(ini, m_i - ini);
        bool temParam = false;
        int param = 0;
        ini = m_i;
        if (m_i < m_s.size() && (m_s.at(m_i) == u'-' || m_s.at(m_i).isDigit())) {
            ++m_i;
            while (m_i < m_s.size() && m_s.at(m_i).isDigit())
                ++m_i;
            // \fs24 gives the word fs and 24. A lone minus sign or a number too big for int leaves
            // temParam false and param 0.
            param = m_s.mid(ini, m_i - ini).toInt(&temParam);
        }
        // One blank ends the word and belongs to it; a second one is text.
        if (m_i < m_s.size() && m_s.at(m_i) == u' ')
            ++m_i;
        m_grupoNovo = false;
        palavraControlo(palavra, temParam, param);
    }

    // The order of the tests matters: words that open a destination act first, then the open table
    // or ignored group takes the word, and formatting is reached just in normal text. So \f2 names
    // an entry inside the font table and picks that font outside it.
    void palavraControlo(const QString &w, bool temParam, int n)
    {
        // Destinations whose text is not part of the memo.
        static const QSet<QString> ignorados = {
            QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("pict"), QStringLiteral("object"),
            QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("headerl"), QStringLiteral("headerr"),
            QStringLiteral("headerf"), QStringLiteral("footerl"), QStringLiteral("footerr"), QStringLiteral("footerf"),
            QStringLiteral("listtable"), QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"),
            QStringLiteral("generator"), QStringLiteral("themedata"), QStringLiteral("colorschememapping"),
            QStringLiteral("datastore"), QStringLiteral("latentstyles"), QStringLiteral("xmlnstbl"),
            QStringLiteral("fldinst"), QStringLiteral("filetbl"), QStringLiteral("revtbl"), QStringLiteral("pgdsctbl"),
            QStringLiteral("listtext"), QStringLiteral("pntext"), QStringLiteral("shppict"),
            QStringLiteral("nonshppict"), QStringLiteral("shp"), QStringLiteral("userprops"),
            QStringLiteral("docvar"), QStringLiteral("template"), QStringLiteral("xe"), QStringLiteral("tc"),
            QStringLiteral("footnote"), QStringLiteral("annotation"), QStringLiteral("mmathPr")};
        // \b and \b1 switch on, \b0 switches off.
        const bool liga = !temParam || n != 0;
        if (w == u"fonttbl") {
            m_e.destino = Estado::Destino::Fontes;
        } else if (w == u"colortbl") {
            m_e.destino = Estado::Destino::Cores;
        } else if (ignorados.contains(w)) {
            m_e.destino = Estado::Destino::Ignora;
        } else if (m_e.destino == Estado::Destino::Fontes) {
            if (w == u"f") {
                if (!m_nomeFonte.trimmed().isEmpty())
                    guardaFonte();
                m_fonteEmLeitura = n;
                m_nomeFonte.clear();
            }
        } else if (m_e.destino == Estado::Destino::Cores) {
            // A component replaces its own byte alone, red lowest: \red255\green128\blue0 gives
            // 0x0080FF.
            if (w == u"red")
                m_corActual = (m_corActual & 0xFFFF00) | quint32(n & 0xFF), m_corIniciada = true;
            else if (w == u"green")
                m_corActual = (m_corActual & 0xFF00FF) | (quint32(n & 0xFF) << 8), m_corIniciada = true;
            else if (w == u"blue")
                m_corActual = (m_corActual & 0x00FFFF) | (quint32(n & 0xFF) << 16), m_corIniciada = true;
        } else if (m_e.destino == Estado::Destino::Ignora) {
            return;
        } else if (w == u"deff") {
            m_fontePorOmissao = n;
        } else if (w == u"f") {
            m_e.fonte = n;
        } else if (w == u"fs") {
            m_e.meiosPontos = temParam ? n : 24;
        } else if (w == u"b") {
            m_e.negrito = liga;
        } else if (w == u"i") {
            m_e.italico = liga;
        } else if (w == u"ul") {
            m_e.sublinhado = liga;
        } else if (w == u"ulnone") {
            m_e.sublinhado = false;
        } else if (w == u"strike") {
            m_e.riscado = liga;
        } else if (w == u"cf") {
            m_e.cor = n;
        } else if (w == u"ql") {
            m_e.alinhamento = 0;
        } else if (w == u"qr") {
            m_e.alinhamento = 1;
        } else if (w == u"qc") {
            m_e.alinhamento = 2;
        } else if (w == u"qj") {
            m_e.alinhamento = 3;
        } else if (w == u"pard") {
            m_e.alinhamento = 0;
        } else if (w == u"plain") {
            m_e.fonte = -1;
            m_e.meiosPontos = 24;
            m_e.negrito = m_e.italico = m_e.sublinhado = m_e.riscado = false;
            m_e.cor = 0;
        } else if (w == u"par") {
            texto(u'\r');
            texto(u'\n');
        } else if (w == u"line") {
            texto(u'\n');
        } else if (w == u"tab") {
            texto(u'\t');
        } else if (w == u"uc") {
            m_e.uc = n;
        } else if (w == u"u") {
            const int codigo = n < 0 ? n + 65536 : n;
            texto(QChar(char16_t(codigo)));
            // Set after the character is sent, or texto() would drop the character itself.
            m_saltar = m_e.uc;
        }
    }

    const QString m_s;
    qsizetype m_i = 0;
    Estado m_e;
    QList<Estado> m_pilha;
    bool m_grupoNovo = false;
    QHash<int, QString> m_fontes;
    int m_fontePorOmissao = 0;
    int m_fonteEmLeitura = 0;
    QString m_nomeFonte;
    QList<quint32> m_cores;
    quint32 m_corActual = 0;
    bool m_corIniciada = false;
    int m_entradasCor = 0;
    int m_saltar = 0;
    TextoRtf m_saida;
};

} // namespace

TextoRtf leRtf(const QString &rtf)
{
    return Leitor(rtf).le();
}
