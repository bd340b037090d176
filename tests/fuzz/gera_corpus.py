#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/: a few valid files of each
reader and a few edge cases, each small. Run again after changing it; the files are kept in git
so that a run needs no generator."""
import io
import os
import shutil
import struct
import sys
import zipfile

RAIZ = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
SEP = b"\n~~\n"


def grava(alvo, nome, dados):
    pasta = os.path.join(RAIZ, alvo)
    os.makedirs(pasta, exist_ok=True)
    if isinstance(dados, str):
        dados = dados.encode("utf-8")
    with open(os.path.join(pasta, nome), "wb") as f:
        f.write(dados)


def zipa(membros, compressao=zipfile.ZIP_DEFLATED):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", compressao) as z:
        for nome, conteudo in membros:
            z.writestr(nome, conteudo)
    return b.getvalue()


# Markup a declared encoding would hide from a reader that looks at bytes: in UTF-7 "+ADw-a+AD4-"
# is "<a>"; a plain "<b/>" now and then breaks what the bytes show as one run of text.
UTF7_ANINHADO = b'<?xml version="1.0" encoding="UTF-7"?><xml>' + (b"+ADw-a+AD4-" * 20 + b"<b/>") * 5 + b"</xml>"
UTF16_DECLARADO = b'<?xml version="1.0" encoding="UTF-16"?><xml><a/></xml>'
EBCDIC = '<?xml version="1.0" encoding="IBM037"?><xml><a/></xml>'.encode("cp037")


# --- workbook parts ---
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
NSR = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def livro(pr=""):
    return (f'<?xml version="1.0" encoding="UTF-8"?><workbook {NS} {NSR}>{pr}'
            '<sheets><sheet name="Folha1" sheetId="1" r:id="rId1"/></sheets></workbook>')


def relacoes(partilhadas=True, estilos=True):
    r = f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
    if partilhadas:
        r += f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
    if estilos:
        r += f'<Relationship Id="rId3" Type="{REL}/styles" Target="styles.xml"/>'
    return ('<?xml version="1.0" encoding="UTF-8"?><Relationships '
            f'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{r}</Relationships>')


def folha(linhas):
    return f'<?xml version="1.0" encoding="UTF-8"?><worksheet {NS}><sheetData>{linhas}</sheetData></worksheet>'


def partilhadas(textos):
    si = "".join(f"<si>{t}</si>" for t in textos)
    return f'<sst {NS} count="{len(textos)}" uniqueCount="{len(textos)}">{si}</sst>'


ESTILOS = (f'<styleSheet {NS}><numFmts count="1"><numFmt numFmtId="164" formatCode="dd/mm/yyyy hh:mm"/></numFmts>'
           '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/>'
           '<xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>')
TIPOS = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="xml" ContentType="application/xml"/></Types>')

FOLHA_SIMPLES = folha('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>Lisboa &amp; Porto</t></is></c>'
                      '<c r="C1"><v>1234.5</v></c></row>'
                      '<row r="3"><c r="A3" s="1"><v>45000</v></c><c r="B3" s="2"><v>45000.75</v></c>'
                      '<c r="Z3" t="b"><v>1</v></c><c r="AA3"><v>9</v></c></row>')
PARTILHADAS = partilhadas(["<t>Viagem</t>", "<r><t>rico</t></r><r><t xml:space=\"preserve\"> texto</t></r>",
                           "<t>a</t><rPh><t>fonetica</t></rPh>"])


def xlsx_partes(livro_, rel, folha_, sst="", estilos="", tipos=TIPOS):
    return SEP.join(x.encode() if isinstance(x, str) else x for x in (livro_, rel, folha_, sst, estilos, tipos))


def sementes_xlsx():
    a = "fuzz_folha_xlsx"
    grava(a, "simples", xlsx_partes(livro(), relacoes(), FOLHA_SIMPLES, PARTILHADAS, ESTILOS))
    grava(a, "data1904", xlsx_partes(livro('<workbookPr date1904="1"/>'), relacoes(False), FOLHA_SIMPLES.replace(' t="s"', ""),
                                      "", ESTILOS))
    grava(a, "sem_folha", xlsx_partes(livro(), relacoes(False, False).replace("worksheet\"", "chartsheet\""), ""))
    grava(a, "celula_alem", xlsx_partes(livro(), relacoes(False, False),
                                        folha('<row r="1048577"><c r="XFE1"><v>1</v></c></row>')))
    grava(a, "indice_alem", xlsx_partes(livro(), relacoes(), folha('<row r="2"><c r="B2" t="s"><v>7</v></c></row>'),
                                        partilhadas(["<t>x</t>"])))
    grava(a, "formula_erro", xlsx_partes(livro(), relacoes(False, False),
                                         folha('<row><c t="e"><f>1/0</f><v>#DIV/0!</v></c><c t="str"><f>A1</f><v>t</v></c>'
                                               '<c><v>-1E+300</v></c><c t="d"><v>2024-02-29T10:00:00</v></c></row>')))
    grava(a, "utf16", xlsx_partes(livro(), relacoes(False, False),
                                  '\ufeff<?xml version="1.0" encoding="UTF-16"?><worksheet><sheetData><row r="1"><c r="A1" '
                                  't="inlineStr"><is><t>\u00e7\u00e3o</t></is></c></row></sheetData></worksheet>'.encode("utf-16-le")))
    grava(a, "arquivo.zip", zipa([("[Content_Types].xml", TIPOS), ("xl/workbook.xml", livro()),
                                  ("xl/_rels/workbook.xml.rels", relacoes()), ("xl/worksheets/sheet1.xml", FOLHA_SIMPLES),
                                  ("xl/sharedStrings.xml", PARTILHADAS), ("xl/styles.xml", ESTILOS)]))
    # A sheet that inflates to several times the reader's block, so that its refills are reached.
    linhas = "".join(f'<row><c t="inlineStr"><is><t>Viagem {n % 97} &amp; volta</t></is></c>'
                     f'<c><v>{n % 13}.5</v></c><!-- {n % 7} --></row>' for n in range(1, 8001))
    grava(a, "folha_grande.zip", zipa([("[Content_Types].xml", TIPOS), ("xl/workbook.xml", livro()),
                                       ("xl/_rels/workbook.xml.rels", relacoes(False, False)),
                                       ("xl/worksheets/sheet1.xml", folha(linhas))]))


def sementes_xml():
    a = "fuzz_folha_xml"
    grava(a, "folha", b"\x07" + FOLHA_SIMPLES.encode())
    grava(a, "textos", b"\xff" + PARTILHADAS.encode())
    grava(a, "especiais", b"\x43" + b'<?xml version="1.0"?><!-- c --><!DOCTYPE a><a x:y="&lt;&#65;&#x42;&quot;" b=\'q\'>'
          b'<![CDATA[<n\xc3\xa3o>]]>&amp;&unknown;<b/><c></c></a>')
    grava(a, "utf16be", b"\x02" + '\ufeff<a b="c">t\u00e9xto</a>'.encode("utf-16-be"))
    grava(a, "fecho_errado", b"\x02<a><b></a></b>")
    grava(a, "aninhado", b"\x06" + b"<a>" * 60 + b"x" + b"</a>" * 60)
    grava(a, "por_acabar", b"\x06<a b=\"1")
    # Longer than the small block many times over, with tags, texts and comments across refills.
    grava(a, "utf7", b"\x06" + UTF7_ANINHADO)
    grava(a, "utf16_declarado", b"\x06" + UTF16_DECLARADO)
    grava(a, "ebcdic", b"\x06" + EBCDIC)
    grava(a, "refeito", b"\x0b" + ('<?xml version="1.0"?><sst count="40">' + "".join(
        f'<si><t xml:space="preserve">texto {i} &amp; mais</t><!-- {i} --><r i="{i}"/></si>' for i in range(40))
        + "</sst>").encode())


def sementes_xls():
    try:
        import xlwt  # noqa: F401
    except ImportError:
        print("python3-xlwt is missing: no .xls seeds", file=sys.stderr)
        return
    import datetime
    import xlwt
    wb = xlwt.Workbook()
    s = wb.add_sheet("Folha1")
    s.write(0, 0, "Matrícula")
    s.write(0, 1, 12.5)
    s.write(1, 0, datetime.datetime(2024, 2, 29, 10, 30), xlwt.easyxf(num_format_str="dd-mm-yyyy hh:mm"))
    s.write(2, 25, "Z")
    s.write(3, 30, "além de Z")
    s.write(4, 2, xlwt.Formula("B1*2"))
    b = io.BytesIO()
    wb.save(b)
    grava("fuzz_folha_xls", "livro.xls", b.getvalue())
    wb = xlwt.Workbook()
    wb.add_sheet("Vazia")
    b = io.BytesIO()
    wb.save(b)
    grava("fuzz_folha_xls", "vazio.xls", b.getvalue())
    grava("fuzz_folha_xls", "cabecalho_so", bytes.fromhex("d0cf11e0a1b11ae1") + b"\0" * 504)


def contentor_ole(nome, fluxo):
    """A compound file holding one stream (padded to 4096 bytes: no mini stream)."""
    fluxo = fluxo + b"\0" * max(0, 4096 - len(fluxo))
    tamanho = len(fluxo)
    fluxo += b"\0" * (-len(fluxo) % 512)
    n = len(fluxo) // 512
    cab = bytearray(512)
    cab[0:8] = bytes.fromhex("d0cf11e0a1b11ae1")
    struct.pack_into("<HHHHH", cab, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIII", cab, 44, 1, 1, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
    struct.pack_into("<I", cab, 76, 0)
    for i in range(1, 109):
        struct.pack_into("<I", cab, 76 + 4 * i, 0xFFFFFFFF)
    fat = [0xFFFFFFFD, 0xFFFFFFFE] + [s + 1 if s < n + 1 else 0xFFFFFFFE for s in range(2, n + 2)]
    fat = struct.pack("<%dI" % len(fat), *fat)
    fat += b"\xff" * (512 - len(fat))
    dire = bytearray(512)
    for i, (n_, tipo, filho, inicio, tam) in enumerate([("Root Entry", 5, 1, 0xFFFFFFFE, 0), (nome, 2, 0xFFFFFFFF, 2, tamanho)]):
        b = 128 * i
        nb = n_.encode("utf-16-le")
        dire[b:b + len(nb)] = nb
        struct.pack_into("<HBBIII", dire, b + 64, len(nb) + 2, tipo, 1, 0xFFFFFFFF, 0xFFFFFFFF, filho)
        struct.pack_into("<II", dire, b + 116, inicio, tam)
    return bytes(cab) + fat + bytes(dire) + fluxo


def biff(tipo, dados):
    return struct.pack("<HH", tipo, len(dados)) + dados


def fluxo_biff(globais, folha, biff8=True):
    def bof(t):
        return biff(0x0809, struct.pack("<HH", 0x0600 if biff8 else 0x0500, t) + b"\0" * (12 if biff8 else 4))
    inicio = bof(5) + globais
    nome = b"\x01\x00F" if biff8 else b"\x01F"
    folha_em = len(inicio) + 4 + 6 + len(nome) + 4
    return inicio + biff(0x0085, struct.pack("<IH", folha_em, 0) + nome) + biff(0x000A, b"") + bof(0x10) + folha + biff(0x000A, b"")


def sementes_livro_xls():
    """The reader's own target: the same workbooks, and records python3-xlwt does not write."""
    a = "fuzz_livro_xls"
    for f in ("livro.xls", "vazio.xls", "cabecalho_so"):
        caminho = os.path.join(RAIZ, "fuzz_folha_xls", f)
        if os.path.exists(caminho):
            with open(caminho, "rb") as origem:
                grava(a, f, origem.read())
    xf = lambda fmt, tam=16: biff(0x00E0, struct.pack("<HH", 0, fmt) + b"\0" * tam)
    cel = lambda t, l, c, xf_, resto: biff(t, struct.pack("<HHH", l, c, xf_) + resto)
    sst = (biff(0x00FC, struct.pack("<IIHB", 2, 2, 9, 0) + "Olá ".encode("latin-1"))
           + biff(0x003C, b"\x01" + "mundo".encode("utf-16-le") + struct.pack("<HBHI", 4, 0x0C, 1, 4) + b"Rico\0\0")
           + biff(0x003C, b"\0\0fone"))
    folha8 = (biff(0x0200, struct.pack("<IIHHH", 0, 2, 0, 4, 0))
              + cel(0x00BD, 0, 0, 0, struct.pack("<IHIHIHI", 7 << 2 | 2, 0, 0x40040000, 0, 1234 << 2 | 3, 1, 45000 << 2 | 2) + struct.pack("<H", 3))
              + cel(0x00FD, 1, 0, 0, struct.pack("<I", 0)) + cel(0x00FD, 1, 1, 0, struct.pack("<I", 1))
              + cel(0x0205, 1, 2, 0, b"\x01\x00") + cel(0x0204, 1, 3, 2, struct.pack("<HB", 2, 1) + "ão".encode("utf-16-le")))
    globais8 = (biff(0x0022, struct.pack("<H", 1)) + biff(0x041E, struct.pack("<HHB", 165, 5, 0) + b"hh:mm")
                + xf(0) + xf(14) + xf(165) + sst)
    grava(a, "registos_biff8.xls", contentor_ole("Workbook", fluxo_biff(globais8, folha8)))
    globais5 = biff(0x0042, struct.pack("<H", 1252)) + biff(0x041E, struct.pack("<HB", 164, 10) + b"dd/mm/yyyy") + xf(0, 12) + xf(164, 12)
    folha5 = (biff(0x0200, struct.pack("<HHHHH", 0, 1, 0, 4, 0)) + cel(0x0204, 0, 0, 0, struct.pack("<H", 2) + b"S\xe1")
              + cel(0x0203, 0, 1, 1, struct.pack("<d", 45000.5)) + cel(0x00D6, 0, 2, 0, struct.pack("<H", 4) + b"Rico\x01\0\0\0"))
    grava(a, "registos_biff5.xls", contentor_ole("Book", fluxo_biff(globais5, folha5, False)))


def sementes_formulas_xls():
    """Formula cells with the value last calculated (texts in STRING and CONTINUE records, a
    shared formula, an array, a table) in a sheet without DIMENSIONS, packed cells reaching past
    their first column."""
    xf = lambda fmt, tam=16: biff(0x00E0, struct.pack("<HH", 0, fmt) + b"\0" * tam)
    cel = lambda t, l, c, xf_, resto: biff(t, struct.pack("<HHH", l, c, xf_) + resto)
    formula = lambda l, c, xf_, resultado, opcoes=0, fichas=b"\x1e\x01\x00": cel(
        0x0006, l, c, xf_, resultado + struct.pack("<HIH", opcoes, 0, len(fichas)) + fichas)
    especial = lambda tipo, valor: struct.pack("<BBBBBBH", tipo, 0, valor, 0, 0, 0, 0xFFFF)
    numero = lambda v: struct.pack("<d", v)
    folha8 = (cel(0x00BD, 0, 1, 0, struct.pack("<IHIH", 7 << 2 | 2, 1, 45000 << 2 | 2, 2))
              + cel(0x00BE, 3, 0, 0, struct.pack("<HHH", 0, 0, 2))
              + formula(1, 0, 0, numero(2.5)) + formula(1, 1, 2, numero(45000.99999999))
              + formula(1, 2, 0, especial(0, 0), 0x0008) + biff(0x04BC, struct.pack("<HHBBBBH", 1, 1, 2, 3, 0, 2, 3) + b"\x1e\x01\x00")
              + biff(0x0207, struct.pack("<HB", 9, 0) + "Olá ".encode("latin-1"))
              + biff(0x003C, b"\x01" + "mundo".encode("utf-16-le"))
              + formula(1, 3, 0, especial(1, 1), 0x0008, b"\x01\x01\x00\x02\x00")
              + formula(2, 0, 0, especial(2, 7)) + formula(2, 1, 0, especial(3, 0))
              + formula(2, 2, 0, numero(5)) + biff(0x0221, struct.pack("<HHBBHIH", 2, 2, 2, 2, 0, 0, 0))
              + formula(2, 3, 0, numero(6), 0, b"\x02\x02\x00\x03\x00") + biff(0x0236, struct.pack("<HHBBHHHHH", 2, 2, 3, 3, 0, 0, 0, 0, 0)))
    globais8 = xf(0) + xf(14) + xf(22)
    livro8 = contentor_ole("Workbook", fluxo_biff(globais8, folha8))
    grava("fuzz_livro_xls", "formulas_biff8.xls", livro8)
    grava("fuzz_folha_xls", "formulas_biff8.xls", livro8)
    globais5 = biff(0x0042, struct.pack("<H", 1252)) + biff(0x041E, struct.pack("<HB", 164, 10) + b"dd/mm/yyyy") + xf(0, 12) + xf(164, 12)
    folha5 = (biff(0x0200, struct.pack("<HHHHH", 0, 1, 0, 4, 0)) + formula(0, 0, 0, especial(0, 0)) + biff(0x0207, struct.pack("<H", 2) + b"S\xe1")
              + formula(0, 1, 1, numero(45000.5)) + formula(0, 2, 0, especial(1, 0)))
    grava("fuzz_livro_xls", "formulas_biff5.xls", contentor_ole("Book", fluxo_biff(globais5, folha5, False)))


def registo(tipo, carga):
    return tipo.encode() + struct.pack("<I", len(carga)) + carga


def sementes_resposta():
    a = "fuzz_resposta_xls"
    d = registo("D", struct.pack("<II", 3, 27))
    celula = lambda l, c, v: registo("C", struct.pack("<IBI", l, c, v))
    grava(a, "valida", d + registo("T", "Olá".encode()) + registo("N", struct.pack("<d", 1.5))
          + registo("H", b"2024-02-29 10:30:00") + celula(0, 0, 1) + celula(0, 1, 2) + celula(2, 25, 3) + registo("F", b""))
    grava(a, "falha", registo("E", struct.pack("<Ii", 2, -1)))
    grava(a, "fora", d + registo("T", b"x") + celula(3, 0, 1) + registo("F", b""))
    grava(a, "linhas_demais", registo("D", struct.pack("<II", 1048577, 1)) + registo("F", b""))
    grava(a, "sem_fim", d + registo("H", b"25:61:00"))
    grava(a, "vazia", b"")


def sementes_zip():
    a = "fuzz_zip"
    grava(a, "guardado.zip", zipa([("a.dat", b"\x01\x00abc"), ("B.xml", b"<x/>")], zipfile.ZIP_STORED))
    grava(a, "comprimido.zip", zipa([("OSTRELEXInfo.xml", b"<xml>" + b"z" * 300 + b"</xml>")]))
    grava(a, "pasta.zip", zipa([("dir/", b""), ("dir/f.txt", b"f")]))
    grava(a, "nomes_iguais.zip", zipa([("x.txt", b"1"), ("X.TXT", b"22")], zipfile.ZIP_STORED))
    grava(a, "perigoso.zip", zipa([("../fora.txt", b"f")], zipfile.ZIP_STORED))
    vazio = zipa([])
    grava(a, "vazio.zip", vazio)
    z = bytearray(zipa([("c.txt", b"conteudo")], zipfile.ZIP_STORED))
    z[z.index(b"conteudo")] ^= 1
    grava(a, "crc_errado.zip", bytes(z))
    # As the restores find it: the table files and the company's control file, deflated.
    grava(a, "reposicao.zip", zipa([("EmpresaLocker.dat", struct.pack("<H", 1) + b"\x09\x00Descricao"),
                                    ("EmpresaLocker.xml", b"<xml/>"),
                                    ("OSTRELEXInfo.xml", b"<xml>" + b"empresa " * 40 + b"</xml>")]))


def texto_dat(b):
    return struct.pack("<H", len(b)) + b


def sementes_dat():
    a = "fuzz_tabela_dat"
    cab = struct.pack("<H", 3)
    for nome, tipo, prec in ((b"Codigo", b"varchar", 10), (b"Valor", b"money", 19), (b"Foto", b"image", 2147483647)):
        cab += texto_dat(nome) + texto_dat(tipo) + struct.pack("<I", prec)
    linha = (texto_dat(b"Codigo") + struct.pack("<H", 8) + texto_dat("Ação".encode("cp1252")) + struct.pack("<h", 200)
             + texto_dat(b"Valor") + struct.pack("<H", 6) + struct.pack("<q", 125000) + struct.pack("<h", 6)
             + texto_dat(b"Foto") + struct.pack("<H", 0x2011) + struct.pack("<hii", 1, 3, 0) + b"\x89PN" + struct.pack("<h", 205))
    nula = (texto_dat(b"Codigo") + struct.pack("<H", 1) + struct.pack("<h", 200)
            + texto_dat(b"Valor") + struct.pack("<H", 14) + bytes(14) + struct.pack("<h", 6)
            + texto_dat(b"Foto") + struct.pack("<H", 1) + struct.pack("<h", 205))
    grava(a, "tabela", b"\x00" + cab + linha + nula)
    grava(a, "meia_linha", b"\x00" + cab + linha[:-5])
    grava(a, "sem_colunas", b"\x00" + struct.pack("<H", 0) + b"resto")
    grava(a, "colunas_negativas", b"\x00" + struct.pack("<H", 0x8000))
    grava(a, "ida_e_volta", b"\x05" + bytes([0b1110_0100]) + SEP.join([b"A", "ção".encode(), b"-12", b"\x00\xff",
                                                                       b"\xff", b"x", b"40000", b""]))
    grava(a, "ida_e_volta_utf8", b"\x01\x00" + SEP.join(["\u0142\u20ac".encode(), b"\xc3", b""]))
    # As the restore takes a file: the header of MovDocumentosBin (the catalogue's fourth table,
    # bits 1-5 of the first byte), its process code wider than the database's (bit 7: the
    # database's text columns half as wide) or its document column not in the database yet
    # (bit 6), then rows.
    cab = struct.pack("<H", 3)
    for nome, tipo, prec in ((b"IDProcesso", b"varchar", 40), (b"FilePath", b"text", 2147483647),
                             (b"Documento", b"image", 2147483647)):
        cab += texto_dat(nome) + texto_dat(tipo) + struct.pack("<I", prec)
    linha = (texto_dat(b"IDProcesso") + struct.pack("<H", 8) + texto_dat(b"P-2024/0001") + struct.pack("<h", 200)
             + texto_dat(b"FilePath") + struct.pack("<H", 8) + texto_dat("c:\\docs\\guia ç.pdf".encode("cp1252"))
             + struct.pack("<h", 201)
             + texto_dat(b"Documento") + struct.pack("<H", 0x2011) + struct.pack("<hii", 1, 4, 0) + b"%PDF"
             + struct.pack("<h", 205))
    nula = (texto_dat(b"IDProcesso") + struct.pack("<H", 8) + texto_dat(b"P-2") + struct.pack("<h", 200)
            + texto_dat(b"FilePath") + struct.pack("<H", 1) + struct.pack("<h", 201)
            + texto_dat(b"Documento") + struct.pack("<H", 1) + struct.pack("<h", 205))
    grava(a, "reposicao_alarga", bytes([3 << 1 | 0x80]) + cab + linha + nula)
    grava(a, "reposicao_acrescenta", bytes([3 << 1 | 0x40]) + cab + linha + nula)


def sementes_xml_tabela():
    a = "fuzz_tabela_xml"
    xml = ('<xml xmlns:s="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882" xmlns:dt="uuid:C2F41010-65B3-11d1-A29F-00AA00C14882" '
           'xmlns:rs="urn:schemas-microsoft-com:rowset" xmlns:z="#RowsetSchema"><s:Schema id="RowsetSchema">'
           '<s:ElementType name="row" content="eltOnly">'
           '<s:AttributeType name="Codigo" rs:number="1"><s:datatype dt:type="string" dt:maxLength="10"/></s:AttributeType>'
           '<s:AttributeType name="Data" rs:number="2"><s:datatype dt:type="dateTime"/></s:AttributeType>'
           '<s:AttributeType name="Foto" rs:number="3"><s:datatype dt:type="bin.hex"/></s:AttributeType>'
           '<s:extends type="rs:rowbase"/></s:ElementType></s:Schema><rs:data>'
           '<z:row Codigo="A&amp;B" Data="2024-02-29T10:00:00" Foto="89504e"/><z:row Codigo="só"/></rs:data></xml>')
    grava(a, "tabela", b"\x00" + xml.encode())
    grava(a, "dtd", b"\x00" + b'<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaa">]><xml>&a;</xml>')
    grava(a, "cortado", b"\x00" + xml.encode()[:400])
    grava(a, "ida_e_volta", b"\x05\x02" + SEP.join([b"A", b"\x00\x01", b"\xff", "ç\t\r\n <&\"'".encode(), b"zz", b""]))
    # As the restore takes a file: the schema of TabSeguradoras (the catalogue's tenth table,
    # bits 1-5 of the first byte), its numbering column left to the server, then rows.
    esquema = ('<xml xmlns:s="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882" '
               'xmlns:dt="uuid:C2F41010-65B3-11d1-A29F-00AA00C14882" xmlns:rs="urn:schemas-microsoft-com:rowset" '
               'xmlns:z="#RowsetSchema"><s:Schema id="RowsetSchema"><s:ElementType name="row" content="eltOnly">'
               '<s:AttributeType name="NumRegisto" rs:number="1"><s:datatype dt:type="i8"/></s:AttributeType>'
               '<s:AttributeType name="seguradora" rs:number="2"><s:datatype dt:type="string" dt:maxLength="5"/>'
               '</s:AttributeType>'
               '<s:AttributeType name="Designacao" rs:number="3"><s:datatype dt:type="string" dt:maxLength="100"/>'
               '</s:AttributeType>'
               '<s:AttributeType name="Factor_Valor" rs:number="4"><s:datatype dt:type="number"/></s:AttributeType>'
               '<s:extends type="rs:rowbase"/></s:ElementType></s:Schema><rs:data>'
               '<z:row NumRegisto="7" seguradora="S01" Designacao="Seguros &amp; Cª" Factor_Valor="1.2500"/>'
               '<z:row NumRegisto="8" seguradora="S02"/></rs:data></xml>')
    grava(a, "reposicao", bytes([9 << 1]) + esquema.encode())
    grava(a, "utf7", b"\x00" + UTF7_ANINHADO)
    grava(a, "utf16_declarado", b"\x00" + UTF16_DECLARADO)
    grava(a, "ebcdic", b"\x00" + EBCDIC)
    grava(a, "utf16", b"\x00" + ('<?xml version="1.0" encoding="UTF-16"?>' + xml).encode("utf-16"))


def sementes_info():
    a = "fuzz_info_empresa"
    base = ('<xml xmlns:s="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882" xmlns:dt="uuid:C2F41010-65B3-11d1-A29F-00AA00C14882" '
            'xmlns:rs="urn:schemas-microsoft-com:rowset" xmlns:z="#RowsetSchema"><s:Schema id="RowsetSchema">'
            '<s:ElementType name="row" content="eltOnly"><s:AttributeType name="codigo" rs:number="1">'
            '<s:datatype dt:type="string" dt:maxLength="3"/></s:AttributeType><s:AttributeType name="Nome" rs:number="2">'
            '<s:datatype dt:type="string" dt:maxLength="20"/></s:AttributeType></s:ElementType></s:Schema><rs:data>{}</rs:data></xml>')
    grava(a, "lida", base.format('<z:row codigo="001" Nome="Transportes Ribeira, Lda."/>'))
    grava(a, "sem_linhas", base.format(""))
    grava(a, "maiusculas", base.format('<z:row CODIGO="7" nome="&#233;&#x1F600;"/><z:row codigo="8"/>'))
    grava(a, "dtd", '<!DOCTYPE xml [<!ENTITY e "x">]><xml>&e;</xml>')
    grava(a, "controlo", base.format('<z:row codigo="&#9;" Nome="a&#10;b"/>'))
    grava(a, "utf7", UTF7_ANINHADO)
    grava(a, "utf16_declarado", UTF16_DECLARADO)
    grava(a, "ebcdic", EBCDIC)
    grava(a, "utf16", ('<?xml version="1.0" encoding="UTF-16"?>' + base.format('<z:row codigo="002" Nome="Só"/>'))
          .encode("utf-16"))


def sementes_rtf():
    a = "fuzz_rtf"
    grava(a, "memo", r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}{\f1 Times New Roman;}}"
                     r"{\colortbl ;\red255\green0\blue0;}\viewkind4\uc1\pard\qc\f0\fs20\b Negrito\b0  \cf1\i it\'e1lico\i0"
                     r"\par\pard\qj\f1\fs28\ul sub\ulnone\strike r\strike0\line\tab fim\u8364?\par}")
    grava(a, "destinos", r"{\rtf1{\*\generator x;}{\stylesheet{\s0 Normal;}}{\info{\title t}}\uc2\u-3913??\'zz\fs-5\qr a}")
    grava(a, "grupos", "{" * 40 + "x" + "}" * 45 + r"\par\\\{\}")
    grava(a, "simples", "texto sem nada")


def sementes_vcard():
    a = "fuzz_vcard"
    grava(a, "v21", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Silva;Ana\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ana=20S=\r\n"
                    " =C3=A1\r\nEMAIL;INTERNET;PREF:ana@exemplo.pt\r\nEND:VCARD\r\n")
    grava(a, "v30", "BEGIN:VCARD\nVERSION:3.0\nFN:Rui\n Costa\nEMAIL;TYPE=work:rui@exemplo.pt\nEMAIL:outro@exemplo.pt\n"
                    "UID:u1\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nN:;;;;\nEND:VCARD\n")
    grava(a, "lista40", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Equipa\r\nMEMBER:urn:uuid:u1\r\nMEMBER:mailto:x@y.pt\r\n"
                        "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:u1\r\nFN:Um\r\nEMAIL:um@y.pt\r\nEND:VCARD\r\n")
    grava(a, "apple", "BEGIN:VCARD\nX-ADDRESSBOOKSERVER-KIND:group\nFN:G\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:g\nEND:VCARD\n"
                      "BEGIN:VCARD\nUID:g\nFN:G\nEND:VCARD")
    grava(a, "latin1", "BEGIN:VCARD\nFN;CHARSET=ISO-8859-1:Jo\xe3o\nEMAIL:j@x.pt\nEND:VCARD\n".encode("latin-1"))
    grava(a, "nada", "sem cartoes\n")


def sementes_cifras():
    a = "fuzz_cifras"
    for tipo in range(9):
        grava(a, f"cifra{tipo}", bytes([tipo, 6]) + b"senha!" + "Olá mundo, 123 €".encode("cp1252"))
    grava(a, "utf16", bytes([13, 4]) + "pw".encode("utf-16-le") + "ł€\ud7ff".encode("utf-16-le", "surrogatepass"))
    grava(a, "brancos", bytes([2, 1]) + b"k" + b"    ")
    grava(a, "hex", bytes([0, 2]) + b"kk" + b"0A1b2 3G")


def sementes_regionais():
    grava("fuzz_datas", "dia_mes", b"\x00" + "29/02/2024 10:30:05".encode())
    grava("fuzz_datas", "mes_dia", b"\x01" + "2/29/2024 10:30:05 PM".encode())
    texto = b"31-12-2024"
    grava("fuzz_dtformat", "data", bytes([0x12, len(texto)]) + texto + b"dd/mm/yyyy ww q")
    grava("fuzz_numeros", "montante", b"\x00\x02" + struct.pack("<q", -123456789) + "1.234.567,89 €".encode())
    grava("fuzz_numeros", "americano", b"\x01\x04" + struct.pack("<q", 5) + b"(1,234.5)")


def main():
    shutil.rmtree(RAIZ, ignore_errors=True)
    sementes_xml()
    sementes_xlsx()
    sementes_xls()
    sementes_livro_xls()
    sementes_formulas_xls()
    sementes_resposta()
    sementes_zip()
    sementes_dat()
    sementes_xml_tabela()
    sementes_info()
    sementes_rtf()
    sementes_vcard()
    sementes_cifras()
    sementes_regionais()


if __name__ == "__main__":
    main()
