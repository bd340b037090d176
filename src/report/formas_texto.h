#pragma once
// Shaped texts kept per font for painting: reports paint the same dates, amounts, names and
// headings on page after page, and every preview repaint paints them again.

#include "report/pagina_relatorio.h"

#include <QGlyphRun>
#include <QList>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace relatorio {

class FormasTexto {
public:
    // One line of text as glyphs, placed from the line's top-left corner.
    struct Forma {
        QList<QGlyphRun> corridas;
        double ascendente = 0; // the line's top to its baseline
    };

    // Shared by every painter of the user-interface thread.
    static FormasTexto &partilhadas();

    FormasTexto();
    ~FormasTexto();
    FormasTexto(const FormasTexto &) = delete;
    FormasTexto &operator=(const FormasTexto &) = delete;

    // The shape of `texto` in `fonte`: at once for a Latin text in a Liberation font (placed
    // from its characters), otherwise once the text has been asked for a few times; nothing
    // before (a text seen once or twice is cheaper drawn directly than kept).
    std::optional<Forma> forma(const Fonte &fonte, const QString &texto);

private:
    struct PorFonte;
    PorFonte &porFonte(const Fonte &fonte);

    std::mutex m_mutex;
    std::vector<std::pair<Fonte, std::unique_ptr<PorFonte>>> m_fontes;
    PorFonte *m_ultima = nullptr;
    Fonte m_ultimaFonte;
};

} // namespace relatorio
