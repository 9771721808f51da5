// Writes the seed corpora of the fuzz targets: small valid inputs of each kind, made here so that
// no outside file is needed. Usage: make_seeds <folder>; one subfolder per target.
#include "tests/support/ZipWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Makes the folder with its parents when absent and replaces a file of the same name, so a second
// run writes the same bytes again. Binary mode keeps "\r" and "\n" as given.
void Write(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes each 16-bit unit by itself, without pairing surrogates, so a lone one reaches the seed
// unchanged. U+00E4 becomes E4 00 in little-endian order and 00 E4 in big-endian.
std::string Utf16(const std::u16string& text, bool bigEndian, bool mark)
{
    std::string out;
    auto put = [&](char16_t c) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    // The mark goes through put as well, so it takes the byte order of the text: FF FE or FE FF.
    if (mark)
        put(0xFEFF);
    for (char16_t c : text)
        put(c);
    return out;
}

const char* const kIni = "[Allgemein]\r\nName=Vek\r\n;;Kommentar\r\nPfad=%VekTessary_2020%\\Daten\r\n\r\n[Leer]\r\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    const fs::path root = argv[1];

    using vek::test::MakeZip;
    const std::string cui = "<?xml version=\"1.0\"?><WorkspaceRoot><Workspace><Name>Zeichnen</Name></Workspace></WorkspaceRoot>";
    Write(root / "zip", "deflated.zip", MakeZip({{"WorkspaceRoot.cui", cui, true}, {"MenuGroup.cui", "<MenuGroup/>", true}}));
    Write(root / "zip", "stored.zip", MakeZip({{"WorkspaceRoot.cui", cui, false}}));
    Write(root / "zip", "empty-part.zip", MakeZip({{"a.cui", "", false}, {"b.cui", "", true}}));

    // The last value lies above U+FFFF and so takes two units, the surrogate pair D83D DE00.
    const std::u16string wide = u"[S]\r\nk=v\u00e4\u00df\r\nx=\U0001F600\r\n";
    // The utf16 target takes the byte order from the lowest bit of the first byte, so that byte
    // must agree with the flag given to Utf16: 0 little-endian, 1 big-endian.
    Write(root / "utf16", "le.ini", std::string(1, '\0') + Utf16(wide, false, true));
    Write(root / "utf16", "be.ini", std::string(1, '\1') + Utf16(wide, true, true));
    // A high surrogate before "b" and a low one at the end, neither in a pair. The literal is
    // split because "\xD800b" would read as one longer hex escape. Of the 9 bytes after the first,
    // 8 make four units and the odd "\x41" is dropped.
    Write(root / "utf16", "lone.ini", std::string(1, '\0') + Utf16(u"a\xD800" u"b\xDC00", false, false) + "\x41");
    Write(root / "utf8", "bom.ini", "\xEF\xBB\xBF[S]\r\nk=v\xC3\xA4\r\nx=\xF0\x9F\x98\x80\r\n");
    // Ill-formed in several ways: FF, C3 without its continuation byte, E2 82 cut short, the
    // overlong C0 AF, the encoded surrogate ED A0 80, and F4 90 80 80, which lies past U+10FFFF.
    Write(root / "utf8", "bad.ini", "\xEF\xBB\xBF[S]\r\nk=\xFF\xC3\x28\xE2\x82\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\r\n");
    Write(root / "utf8", "xml.cui", "<?xml version=\"1.0\"?><a>\xC3\xA4</a>");
    Write(root / "codepage", "ansi.ini", "[S]\r\nk=\xE4\xF6\xFC\x81\x8D\xA5\x80\xFF\r\n");
    Write(root / "codepage", "double.ini", "\x81\x40\x9F\xFC\x81\x7F\x9F");

    Write(root / "lines", "plain.ini", kIni);
    Write(root / "lines", "cr-only.ini", "[S]\rk=v\r\rn=w\r");
    // The length is passed because a bare literal would end at its NUL, after "k=a".
    Write(root / "lines", "nul.ini", std::string("[S]\nk=a\0b\n[T]\nx=1\n", 19));

    Write(root / "regedit", "keys.reg",
          "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vekto]\r\n\"Name\"=\"Vek\"\r\n"
          "\"Zahl\"=dword:0000002a\r\n\"Bin\"=hex:01,02,ff\r\n\"Pfad\"=hex(2):25,00,41,00,00,00\r\n"
          "\"Liste\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vekto\\Sub]\r\n"
          "@=\"Wert\"\r\n\"Lang\"=hex:01,02,\\\r\n  03,04\r\n");

    // Names recur in other case and with blanks, and "[Leer" lacks its closing bracket. The NUL is
    // a string of its own, since a bare literal would end there.
    Write(root / "index", "sections.ini",
          "[Allgemein]\nName=Vek\n;;Kommentar\n[Leer\n[ allgemein ]\nname=2\nA=1\nb=2\nB=3\n\xE4=1\n\xC4=2\n" +
              std::string(1, '\0') + "a\nZ\n\xE4\nname");
    Write(root / "index", "list.ini", "[Liste]\nSimpleList=True\nerste Zeile\nzweite=Zeile\n[\xFF]\nx=1\n[]\n=leer\n");

    // The merge reads its input as choices: lines loaded, the store's changes, another program's edits.
    Write(root / "merge", "sections.bin", std::string("\x0D\x00\x00\x01\x02\x02\x03\x00\x02\x01\x05\x02\x04\x02\x00\x01") +
                                              "\x04\x00\x02\x01\x03\x01\x00\x02\x03\x02\x05\x01\x02\x02\x01\x02\x05\x03\x00");
    Write(root / "merge", "empty.bin", std::string("\x03\x00\x01\x01\x01\x03\x02\x03"));

    Write(root / "pathvars", "expand.txt", std::string("\xFF%VekTessary_2020%\\Daten;%UNKNOWN%;%vekdata%\\x;%%;%a"));
    Write(root / "pathvars", "portable.txt", std::string("\x40\"c:\\vekto\\vek tessary 2020\\daten\\x.dwg\""));
    Write(root / "pathvars", "table.txt",
          std::string("Acad=C:\\Programme\\Acad\nacad2=c:\\programme\n\xC4=\xE4\x80\n") + std::string(1, '\0') +
              "\x20%ACAD%\\Support;%\xE4%;C:\\PROGRAMME\\x");

    Write(root / "xmlprolog", "declared.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- c --><?pi x?><a/>");
    // ReferenceSafe strips the declaration, then meets a "<!" that starts no comment, and returns
    // false.
    Write(root / "xmlprolog", "doctype.xml", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>");
    Write(root / "xmlprolog", "utf16.xml", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", false, true));
    Write(root / "xmlprolog", "plain.xml", " \t<WorkspaceRoot/>");

    Write(root / "texttype", "xml.cui", "<?XML version=\"1.0\"?><a>\xC3\xA4\xFF</a>");
    Write(root / "texttype", "bom.ini", "\xEF\xBB\xBF[S]\r\nk=\xE2\x82\xAC\xED\xA0\x80\r\n");
    Write(root / "texttype", "le.ini", Utf16(wide, false, true) + "\x41");
    Write(root / "texttype", "be.ini", Utf16(wide, true, true));

    Write(root / "cuixparts", "names.zip",
          MakeZip({{"WorkspaceRoot.cui", cui, true}, {"Men\x81s\\Tabs.cui", "<Tabs/>", false}, {"../x.cui", "", false}}));
    // Valid sequences of two, three and four bytes, then the overlong E0 80 AF and an encoded
    // surrogate.
    Write(root / "cuixparts", "utf8name.bin", "Men\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\x80\xAF\xED\xA0\x80/a.cui");
    return 0;
}
