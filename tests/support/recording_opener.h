#pragma once
// The opener double: records every address the code under test asks the desktop to open and
// answers `resposta`. Installed for the object's lifetime.

#include "util/abridor.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class RecordingOpener final : public Abridor {
public:
    struct Chamada {
        QUrl endereco;
        QPointer<QWidget> dono;
    };

    RecordingOpener() { m_antigo = Abridor::instalar(this); }
    ~RecordingOpener() override { Abridor::instalar(m_antigo); }
    RecordingOpener(const RecordingOpener &) = delete;
    RecordingOpener &operator=(const RecordingOpener &) = delete;

    QList<Chamada> calls;
    bool resposta = true;

    bool abrir(const QUrl &endereco, QWidget *dono) override
    {
        calls << Chamada{endereco, dono};
        return resposta;
    }

private:
    Abridor *m_antigo = nullptr;
};
