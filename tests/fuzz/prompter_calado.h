#pragma once
// A prompter that only counts what it is asked: the fuzz targets call conversions that report
// millions of times, and must neither block nor fill the log.
#include "util/prompter.h"

class PrompterCalado final : public Prompter {
public:
    int mensagens = 0;
    int messageBox(const QString &, IconeCaixa) override { return ++mensagens, 1; }
    int alertInfo(const QString &, const QString &, int, const QString &) override { return ++mensagens, 1; }
    int alertYesNo(const QString &, const QString &, const QString &, int, const QString &, const QString &,
                   int d, int) override { return ++mensagens, d; }
    int alert3Op(const QString &, const QString &, const QString &, int, const QString &, const QString &,
                 const QString &, int d, int) override { return ++mensagens, d; }
    int alert4Op(const QString &, const QString &, const QString &, int, const QString &, const QString &,
                 const QString &, const QString &, int d, int) override { return ++mensagens, d; }
    int alertDelete(const QString &, const QString &, const QString &) override { return ++mensagens, 2; }
    int alertList(const QString &, const QString &, const QString &, int, QString &, QString &, int,
                  const QVariantList &) override { return ++mensagens, 0; }
    int mostraErro(const QString &, const QString &, int, qint32, const QString &, const ErrorInfo *) override
    {
        return ++mensagens, 1;
    }
};
