<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AboutDlg</name>
    <message>
        <source>About QuirelleDlg</source>
        <translation>Über QuirelleDlg</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Copyright (c) 2026 The Quirelle project
Project README: </source>
        <translation>Copyright (c) 2026 Das Quirelle-Projekt
README des Projekts: </translation>
    </message>
    <message>
        <source>Lisence</source>
        <translation>Lizenz</translation>
    </message>
    <message>
        <source>How Quirelle turns pictures into a PDF is told in:</source>
        <translation>Wie Quirelle aus Bildern ein PDF macht, steht in:</translation>
    </message>
    <message>
        <source>Quirelle, Version</source>
        <translation>Quirelle, Version</translation>
    </message>
</context>
<context>
    <name>AppArguments</name>
    <message>
        <source>Opens the dialog that turns an ordered list of pictures into one PDF,
one picture per page. The pictures and folders given fill the list in
the order given; a folder stands for its pictures in natural name order.</source>
        <translation>Öffnet den Dialog, der aus einer geordneten Liste von Bildern ein PDF macht,
ein Bild je Seite. Die angegebenen Bilder und Ordner füllen die Liste in der
angegebenen Reihenfolge; ein Ordner steht für seine Bilder in natürlicher
Namensreihenfolge.</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>Diese Hilfe anzeigen.</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>Die Version anzeigen.</translation>
    </message>
    <message>
        <source>Pictures and folders of pictures to list.</source>
        <translation>Bilder und Bilderordner für die Liste.</translation>
    </message>
    <message>
        <source>%1; see quirelle --help
</source>
        <translation>%1; siehe quirelle --help
</translation>
    </message>
    <message>
        <source>an empty picture name was given; see quirelle --help
</source>
        <translation>ein leerer Bildname wurde angegeben; siehe quirelle --help
</translation>
    </message>
</context>
<context>
    <name>CDlgHelp</name>
    <message>
        <source>File-&gt;Append  Image(s)... :Append  Image(s) to List Box</source>
        <translation>Datei-&gt;Bilder anhängen... :Bilder an die Liste anhängen</translation>
    </message>
    <message>
        <source>File-&gt;Insert  Image(s)...            :Insert  Image(s) into List Box before Selection</source>
        <translation>Datei-&gt;Bilder einfügen...            :Bilder vor der Auswahl in die Liste einfügen</translation>
    </message>
    <message>
        <source>File-&gt;Delete  Image                 :Delete  Image Selected from List Box</source>
        <translation>Datei-&gt;Bild löschen                 :Das ausgewählte Bild aus der Liste löschen</translation>
    </message>
    <message>
        <source>File-&gt;Clear All    :Clear All Images from List Box</source>
        <translation>Datei-&gt;Liste leeren    :Alle Bilder aus der Liste entfernen</translation>
    </message>
    <message>
        <source>File-&gt;Create PDF file  (OK Button)    :Create PDF from Images from List Box</source>
        <translation>Datei-&gt;PDF erstellen  (Schaltfläche OK)    :Aus den Bildern der Liste ein PDF erstellen</translation>
    </message>
    <message>
        <source>File-&gt;Play     :Start PDF Created</source>
        <translation>Datei-&gt;PDF anzeigen     :Das erstellte PDF öffnen</translation>
    </message>
    <message>
        <source>File-&gt;Exit (Alt + F4)   :Exit Prog</source>
        <translation>Datei-&gt;Beenden (Alt + F4)   :Das Programm beenden</translation>
    </message>
    <message>
        <source>Help-&gt;Help  (F1)          :This Help</source>
        <translation>Hilfe-&gt;Hilfe  (F1)          :Diese Hilfe</translation>
    </message>
    <message>
        <source>Help-&gt;Apout Quirelle        :About Box</source>
        <translation>Hilfe-&gt;Über Quirelle        :Infofenster</translation>
    </message>
    <message>
        <source>Button &apos;Portrait&apos;     :PDF Prfomance to Create as Portrait</source>
        <translation>Schaltfläche &apos;Hochformat&apos;     :Das PDF im Hochformat erstellen</translation>
    </message>
    <message>
        <source>Button &apos;Landscape&apos;     :PDF Prfomance to Create as Landscape</source>
        <translation>Schaltfläche &apos;Querformat&apos;     :Das PDF im Querformat erstellen</translation>
    </message>
</context>
<context>
    <name>CQuirelleDlg</name>
    <message>
        <source>&amp;Append  Image(s)...</source>
        <translation>Bilder &amp;anhängen...</translation>
    </message>
    <message>
        <source>&amp;Insert Image(s)...</source>
        <translation>Bilder &amp;einfügen...</translation>
    </message>
    <message>
        <source>&amp;Delete Image</source>
        <translation>Bild &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Clear All</source>
        <translation>Liste lee&amp;ren</translation>
    </message>
    <message>
        <source>Create Pd&amp;f	OK Button </source>
        <translation>PD&amp;F erstellen	Schaltfläche OK </translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>PDF an&amp;zeigen</translation>
    </message>
    <message>
        <source>E&amp;xit	Alt+F4</source>
        <translation>&amp;Beenden	Alt+F4</translation>
    </message>
    <message>
        <source>Help	F1</source>
        <translation>Hilfe	F1</translation>
    </message>
    <message>
        <source>&amp;About Quirelle...</source>
        <translation>&amp;Über Quirelle...</translation>
    </message>
    <message>
        <source>Pa&amp;ge Setup...</source>
        <translation>&amp;Seite einrichten...</translation>
    </message>
    <message>
        <source>File-&gt;Page Setup...</source>
        <translation>Datei-&gt;Seite einrichten...</translation>
    </message>
    <message>
        <source>Paper, Fit, Margin, Quality, Title and Author</source>
        <translation>Papier, Einpassen, Rand, Qualität, Titel und Autor</translation>
    </message>
    <message>
        <source>&amp;Undo	Ctrl+Z</source>
        <translation>&amp;Rückgängig	Strg+Z</translation>
    </message>
    <message>
        <source>Edit-&gt;Undo  (Ctrl+Z)</source>
        <translation>Bearbeiten-&gt;Rückgängig  (Strg+Z)</translation>
    </message>
    <message>
        <source>Undo the Last Change of the List</source>
        <translation>Die letzte Änderung der Liste zurücknehmen</translation>
    </message>
    <message>
        <source>&amp;Redo	Ctrl+Shift+Z</source>
        <translation>Wieder&amp;herstellen	Strg+Umschalt+Z</translation>
    </message>
    <message>
        <source>Edit-&gt;Redo  (Ctrl+Shift+Z, Ctrl+Y)</source>
        <translation>Bearbeiten-&gt;Wiederherstellen  (Strg+Umschalt+Z, Strg+Y)</translation>
    </message>
    <message>
        <source>Redo the Change Undone</source>
        <translation>Die zurückgenommene Änderung wiederherstellen</translation>
    </message>
    <message>
        <source>Turn &amp;Right	Ctrl+R</source>
        <translation>Nach rechts &amp;drehen	Strg+R</translation>
    </message>
    <message>
        <source>Edit-&gt;Turn Right  (Ctrl+R)</source>
        <translation>Bearbeiten-&gt;Nach rechts drehen  (Strg+R)</translation>
    </message>
    <message>
        <source>Turn Selected Images a Quarter Clockwise</source>
        <translation>Ausgewählte Bilder um 90° nach rechts drehen</translation>
    </message>
    <message>
        <source>Turn &amp;Left	Ctrl+Shift+R</source>
        <translation>Nach &amp;links drehen	Strg+Umschalt+R</translation>
    </message>
    <message>
        <source>Edit-&gt;Turn Left  (Ctrl+Shift+R)</source>
        <translation>Bearbeiten-&gt;Nach links drehen  (Strg+Umschalt+R)</translation>
    </message>
    <message>
        <source>Turn Selected Images a Quarter Anticlockwise</source>
        <translation>Ausgewählte Bilder um 90° nach links drehen</translation>
    </message>
    <message>
        <source>Move &amp;Up	Ctrl+Up</source>
        <translation>Nach &amp;oben	Strg+Hoch</translation>
    </message>
    <message>
        <source>Edit-&gt;Move Up  (Ctrl+Up)</source>
        <translation>Bearbeiten-&gt;Nach oben  (Strg+Hoch)</translation>
    </message>
    <message>
        <source>Move Selected Images One Place Up</source>
        <translation>Ausgewählte Bilder einen Platz nach oben</translation>
    </message>
    <message>
        <source>Move Do&amp;wn	Ctrl+Down</source>
        <translation>Nach &amp;unten	Strg+Runter</translation>
    </message>
    <message>
        <source>Edit-&gt;Move Down  (Ctrl+Down)</source>
        <translation>Bearbeiten-&gt;Nach unten  (Strg+Runter)</translation>
    </message>
    <message>
        <source>Move Selected Images One Place Down</source>
        <translation>Ausgewählte Bilder einen Platz nach unten</translation>
    </message>
    <message>
        <source>Sort by &amp;Name</source>
        <translation>Nach &amp;Namen sortieren</translation>
    </message>
    <message>
        <source>Edit-&gt;Sort by Name</source>
        <translation>Bearbeiten-&gt;Nach Namen sortieren</translation>
    </message>
    <message>
        <source>Sort Images by File Name, 2 before 10</source>
        <translation>Bilder nach Dateinamen sortieren, 2 vor 10</translation>
    </message>
    <message>
        <source>Sort by &amp;Date Taken</source>
        <translation>Nach &amp;Aufnahmedatum sortieren</translation>
    </message>
    <message>
        <source>Edit-&gt;Sort by Date Taken</source>
        <translation>Bearbeiten-&gt;Nach Aufnahmedatum sortieren</translation>
    </message>
    <message>
        <source>Sort Images by When the Photo Was Taken</source>
        <translation>Bilder nach ihrem Aufnahmedatum sortieren</translation>
    </message>
    <message>
        <source>Sort by File &amp;Time</source>
        <translation>Nach Datei&amp;zeit sortieren</translation>
    </message>
    <message>
        <source>Edit-&gt;Sort by File Time</source>
        <translation>Bearbeiten-&gt;Nach Dateizeit sortieren</translation>
    </message>
    <message>
        <source>Sort Images by When Their Files Were Saved</source>
        <translation>Bilder nach dem Datum ihrer Dateien sortieren</translation>
    </message>
    <message>
        <source>Re&amp;verse Order</source>
        <translation>Reihenfolge um&amp;kehren</translation>
    </message>
    <message>
        <source>Edit-&gt;Reverse Order</source>
        <translation>Bearbeiten-&gt;Reihenfolge umkehren</translation>
    </message>
    <message>
        <source>Put the Images in the Opposite Order</source>
        <translation>Bilder in umgekehrte Reihenfolge bringen</translation>
    </message>
    <message>
        <source>&amp;Thumbnails</source>
        <translation>&amp;Vorschaubilder</translation>
    </message>
    <message>
        <source>View-&gt;Thumbnails</source>
        <translation>Ansicht-&gt;Vorschaubilder</translation>
    </message>
    <message>
        <source>Show Images as Thumbnails or as Names</source>
        <translation>Bilder als Vorschaubilder oder Namen zeigen</translation>
    </message>
    <message>
        <source>Show Pre&amp;view</source>
        <translation>&amp;Seitenvorschau zeigen</translation>
    </message>
    <message>
        <source>View-&gt;Show Preview</source>
        <translation>Ansicht-&gt;Seitenvorschau zeigen</translation>
    </message>
    <message>
        <source>Show or Hide the Page as It Will Look</source>
        <translation>Vorschau der Seite zeigen oder verbergen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;О проекте QuirelleDlg...</source>
        <translation>&amp;Über QuirelleDlg...</translation>
    </message>
</context>
<context>
    <name>CliOptions</name>
    <message>
        <source>{problem} (see quirelle-cli --help).</source>
        <translation>{problem} (siehe quirelle-cli --help).</translation>
    </message>
    <message>
        <source>Unknown option &apos;{option}&apos;</source>
        <translation>Unbekannte Option &apos;{option}&apos;</translation>
    </message>
    <message>
        <source>The option &apos;{option}&apos; is ambiguous: it could be {candidates}</source>
        <translation>Die Option &apos;{option}&apos; ist mehrdeutig: sie könnte {candidates} sein</translation>
    </message>
    <message>
        <source>Usage: quirelle-cli [options] -o OUTPUT.pdf PICTURE|FOLDER...
Makes one PDF of the given pictures, one picture per page, in the order given.
A folder stands for the pictures in it, in natural name order (2.png before
10.png). Long options may be shortened to any start no other option shares.
</source>
        <translation>Aufruf: quirelle-cli [Optionen] -o AUSGABE.pdf BILD|ORDNER...
Macht aus den angegebenen Bildern ein PDF, ein Bild je Seite, in der
angegebenen Reihenfolge. Ein Ordner steht für die Bilder darin, in natürlicher
Namensreihenfolge (2.png vor 10.png). Lange Optionen dürfen auf jeden Anfang
gekürzt werden, den keine andere Option mit ihnen teilt.
</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Optionen:</translation>
    </message>
    <message>
        <source>Pictures a folder is searched for (by extension, any case); a picture
named on its own is read by its content, whatever its name:
</source>
        <translation>Bilder, nach denen ein Ordner durchsucht wird (nach ihrer Endung, gleich in
welcher Schreibung); ein einzeln genanntes Bild wird nach seinem Inhalt
gelesen, wie es auch heißt:
</translation>
    </message>
    <message>
        <source>Every picture left out or damaged is named on standard error, one line each.
Exit status:
  0    the PDF was written and every picture has its page
  1    the PDF was written, but some pictures were left out or are damaged
  2    bad usage, or no PDF was written (an existing OUTPUT is kept)
  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM; nothing was written
</source>
        <translation>Jedes ausgelassene oder beschädigte Bild wird auf der Standardfehlerausgabe
genannt, eines je Zeile.
Rückgabewert:
  0    das PDF wurde geschrieben und jedes Bild hat seine Seite
  1    das PDF wurde geschrieben, aber Bilder fehlen oder sind beschädigt
  2    falscher Aufruf, oder es wurde kein PDF geschrieben (eine vorhandene
       AUSGABE bleibt erhalten)
  129, 130, 143  durch SIGHUP, SIGINT oder SIGTERM angehalten; es wurde nichts
       geschrieben
</translation>
    </message>
    <message>
        <source>An empty picture name was given</source>
        <translation>Ein leerer Bildname wurde angegeben</translation>
    </message>
    <message>
        <source>A lone &apos;-&apos; names no picture: read names from standard input with --files-from -, or write ./- for a file named -</source>
        <translation>Ein einzelnes &apos;-&apos; nennt kein Bild: lesen Sie Namen mit --files-from - von der Standardeingabe, oder schreiben Sie ./- für eine Datei namens -</translation>
    </message>
    <message>
        <source>Missing value after &apos;{option}&apos;</source>
        <translation>Nach &apos;{option}&apos; fehlt ein Wert</translation>
    </message>
    <message>
        <source>{option} takes no value</source>
        <translation>{option} nimmt keinen Wert</translation>
    </message>
    <message>
        <source>No output given: name the PDF to write with -o OUTPUT.pdf</source>
        <translation>Keine Ausgabe angegeben: nennen Sie das zu schreibende PDF mit -o AUSGABE.pdf</translation>
    </message>
    <message>
        <source>No pictures given: name pictures or folders after -o OUTPUT.pdf, or a list of them with --files-from</source>
        <translation>Keine Bilder angegeben: nennen Sie Bilder oder Ordner nach -o AUSGABE.pdf oder eine Liste davon mit --files-from</translation>
    </message>
    <message>
        <source>it takes a whole number from {low} to {high}</source>
        <translation>sie nimmt eine ganze Zahl von {low} bis {high}</translation>
    </message>
    <message>
        <source>use {words}</source>
        <translation>verwenden Sie {words}</translation>
    </message>
    <message>
        <source>-o was given an empty name: name the PDF to write</source>
        <translation>-o wurde ein leerer Name gegeben: nennen Sie das zu schreibende PDF</translation>
    </message>
    <message>
        <source>-o was given more than once: name one PDF</source>
        <translation>-o wurde mehr als einmal angegeben: nennen Sie ein einziges PDF</translation>
    </message>
    <message>
        <source>--files-from was given an empty name: name a file, or - for standard input</source>
        <translation>--files-from wurde ein leerer Name gegeben: nennen Sie eine Datei oder - für die Standardeingabe</translation>
    </message>
    <message>
        <source>use classic, a3, a4, a5, letter, legal, tabloid, picture, or WIDTHxHEIGHT with a unit pt, mm, cm or in (for example 210x297mm)</source>
        <translation>verwenden Sie classic, a3, a4, a5, letter, legal, tabloid, picture oder BREITExHÖHE mit einer Einheit pt, mm, cm oder in (zum Beispiel 210x297mm)</translation>
    </message>
    <message>
        <source>use a number of 0 or more with an optional unit pt, mm, cm or in (for example 10mm or 0.5in; no unit means points)</source>
        <translation>verwenden Sie eine Zahl von 0 oder mehr, wahlweise mit einer Einheit pt, mm, cm oder in (zum Beispiel 10mm oder 0.5in; ohne Einheit sind es Punkte)</translation>
    </message>
    <message>
        <source>it takes now, YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS</source>
        <translation>sie nimmt now, YYYY-MM-DD, YYYY-MM-DDTHH:MM oder YYYY-MM-DDTHH:MM:SS</translation>
    </message>
    <message>
        <source> or </source>
        <translation> oder </translation>
    </message>
    <message>
        <source>--{option} does not take &apos;{value}&apos;: {accepted}</source>
        <translation>--{option} nimmt &apos;{value}&apos; nicht: {accepted}</translation>
    </message>
    <message>
        <source>Write the PDF to this file, replaced only once the document is complete. A dash (-o -) writes it to standard output, which then carries nothing else.</source>
        <translation>Das PDF in diese Datei schreiben; sie wird erst ersetzt, wenn das Dokument vollständig ist. Ein Strich (-o -) schreibt es auf die Standardausgabe, die dann nichts anderes trägt.</translation>
    </message>
    <message>
        <source>Read picture and folder names from this file (- for standard input), one a line, or separated by NUL characters when the list holds one (find -print0). They go where the option stands among the names given.</source>
        <translation>Bild- und Ordnernamen aus dieser Datei lesen (- für die Standardeingabe), einen je Zeile, oder durch NUL-Zeichen getrennt, wenn die Liste eines enthält (find -print0). Sie kommen dorthin, wo die Option unter den angegebenen Namen steht.</translation>
    </message>
    <message>
        <source>Paper: classic (8.6 x 11.3 in), a3, a4, a5, letter, legal, tabloid, picture (each page the size of its picture), or a size WxH such as 210x297mm (units pt, mm, cm, in; no unit: pt). Default: classic.</source>
        <translation>Papier: classic (8,6 x 11,3 Zoll), a3, a4, a5, letter, legal, tabloid, picture (jede Seite so groß wie ihr Bild) oder eine Größe BxH wie 210x297mm (Einheiten pt, mm, cm, in; ohne Einheit: pt). Standard: classic.</translation>
    </message>
    <message>
        <source>Page orientation; auto turns each page to suit its picture. Default: portrait.</source>
        <translation>Ausrichtung der Seiten; auto dreht jede Seite passend zu ihrem Bild. Standard: portrait.</translation>
    </message>
    <message>
        <source>Landscape pages: the same as --orientation landscape.</source>
        <translation>Seiten im Querformat: dasselbe wie --orientation landscape.</translation>
    </message>
    <message>
        <source>How a picture meets its page: stretched over the whole page, fitted inside it, filling it (cut at the edges), or at its own size. Default: stretch.</source>
        <translation>Wie ein Bild auf seine Seite kommt: über die ganze Seite gestreckt, in sie eingepasst, sie füllend (an den Rändern beschnitten) oder in seiner eigenen Größe. Standard: stretch.</translation>
    </message>
    <message>
        <source>Blank border on every side for fit, fill and none, such as 10mm or 0.5in (no unit: pt). Default: 0.</source>
        <translation>Leerer Rand an jeder Kante bei fit, fill und none, etwa 10mm oder 0.5in (ohne Einheit: pt). Standard: 0.</translation>
    </message>
    <message>
        <source>Turn every page clockwise by this many degrees, on top of the turn a photo&apos;s own orientation asks for. A JPEG kept as it is keeps its bytes. Default: 0.</source>
        <translation>Jede Seite um so viele Grad im Uhrzeigersinn drehen, zusätzlich zu der Drehung, die ein Foto selbst verlangt. Ein unverändert übernommenes JPEG behält seine Bytes. Standard: 0.</translation>
    </message>
    <message>
        <source>How pictures that are not kept as they are get stored: auto by what they hold (two colours as 1-bit Group 4, a palette&apos;s worth of colours or a picture under 64 pixels a side without loss, photographs as JPEG), jpeg every one as JPEG (no Group 4 TIFF or JPEG 2000 kept either), lossless nothing lost (two colours as 1-bit Group 4, the rest with Flate). JPEGs, JPEG 2000 pictures and Group 4 TIFF pages a PDF holds go in as they are. Default: auto.</source>
        <translation>Wie Bilder gespeichert werden, die nicht unverändert übernommen werden: auto nach ihrem Inhalt (zwei Farben als 1-Bit-Group-4, so wenige Farben wie eine Palette oder ein Bild unter 64 Pixeln Kantenlänge verlustfrei, Fotos als JPEG), jpeg jedes als JPEG (auch kein Group-4-TIFF und kein JPEG 2000 bleibt, wie es ist), lossless ohne jeden Verlust (zwei Farben als 1-Bit-Group-4, der Rest mit Flate). JPEGs, JPEG-2000-Bilder und Group-4-TIFF-Seiten, die ein PDF aufnehmen kann, kommen unverändert hinein. Standard: auto.</translation>
    </message>
    <message>
        <source>The same as --compression lossless.</source>
        <translation>Dasselbe wie --compression lossless.</translation>
    </message>
    <message>
        <source>JPEG quality of converted pictures, 1 to 100. Default: 75.</source>
        <translation>JPEG-Qualität umgewandelter Bilder, 1 bis 100. Standard: 75.</translation>
    </message>
    <message>
        <source>Every page of a multi-page TIFF and every frame of an animated GIF or WebP gets its own page. Default: the first only.</source>
        <translation>Jede Seite eines mehrseitigen TIFF und jedes Einzelbild eines animierten GIF oder WebP bekommt eine eigene Seite. Standard: nur das erste.</translation>
    </message>
    <message>
        <source>Make the text searchable: recognise the text of every page (OCR) in these Tesseract languages, such as eng or deu+eng, and lay it invisibly over the picture, which stays as it is. Each language comes with its Debian package tesseract-ocr-LANG (tesseract-ocr-eng, tesseract-ocr-deu, ...). Default: no OCR.</source>
        <translation>Den Text durchsuchbar machen: den Text jeder Seite in diesen Tesseract-Sprachen erkennen (OCR), etwa eng oder deu+eng, und ihn unsichtbar über das Bild legen, das bleibt, wie es ist. Jede Sprache kommt mit ihrem Debian-Paket tesseract-ocr-SPRACHE (tesseract-ocr-eng, tesseract-ocr-deu, ...). Standard: keine OCR.</translation>
    </message>
    <message>
        <source>With --ocr, leave a page whose text lies sideways or upside down as it is. Default: such a page is turned upright by its text (with the orientation data of tesseract-ocr-osd), losslessly, its text with it.</source>
        <translation>Mit --ocr eine Seite, deren Text seitlich oder kopfüber liegt, so lassen, wie sie ist. Standard: eine solche Seite wird nach ihrem Text aufgerichtet (mit den Ausrichtungsdaten von tesseract-ocr-osd), verlustfrei und samt ihrem Text.</translation>
    </message>
    <message>
        <source>The document&apos;s title. Default: none.</source>
        <translation>Der Titel des Dokuments. Standard: keiner.</translation>
    </message>
    <message>
        <source>The document&apos;s author. Default: none.</source>
        <translation>Der Autor des Dokuments. Standard: keiner.</translation>
    </message>
    <message>
        <source>The document&apos;s subject. Default: none.</source>
        <translation>Das Thema des Dokuments. Standard: keines.</translation>
    </message>
    <message>
        <source>The document&apos;s keywords. Default: none.</source>
        <translation>Die Stichwörter des Dokuments. Standard: keine.</translation>
    </message>
    <message>
        <source>The document&apos;s creation date, in UTC: now, YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS. Default: none, so that the same pictures give the same PDF.</source>
        <translation>Das Erstellungsdatum des Dokuments, in UTC: now, YYYY-MM-DD, YYYY-MM-DDTHH:MM oder YYYY-MM-DDTHH:MM:SS. Standard: keines, damit dieselben Bilder dasselbe PDF ergeben.</translation>
    </message>
    <message>
        <source>Convert pictures on this many threads; 0 is one per core. Default: 0.</source>
        <translation>Bilder in so vielen Threads umwandeln; 0 ist einer je Kern. Standard: 0.</translation>
    </message>
    <message>
        <source>Memory the conversions may hold at once, in megabytes; 0 is half of the memory available, within 256 to 1280. A picture that needs more than the budget is converted alone. Default: 0.</source>
        <translation>Speicher, den die Umwandlungen zugleich belegen dürfen, in Megabyte; 0 ist die Hälfte des freien Speichers, innerhalb von 256 bis 1280. Ein Bild, das mehr braucht, wird allein umgewandelt. Standard: 0.</translation>
    </message>
    <message>
        <source>it takes a whole number of megabytes</source>
        <translation>sie nimmt eine ganze Zahl von Megabyte</translation>
    </message>
    <message>
        <source>No confirmation and no progress bar; only problems are told.</source>
        <translation>Keine Bestätigung und kein Fortschrittsbalken; nur Probleme werden gemeldet.</translation>
    </message>
    <message>
        <source>Also tell, on standard error, which files of a folder were skipped and why.</source>
        <translation>Auch auf der Standardfehlerausgabe melden, welche Dateien eines Ordners übersprungen wurden und warum.</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>Diese Hilfe anzeigen.</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>Die Version anzeigen.</translation>
    </message>
    <message>
        <source>The colours of the pages: keep those of the pictures, grey every page, or bw: every page black and white by a threshold that follows the light across the page (for text; photos of pages lose their shadows), stored as 1-bit Group 4. With grey or bw JPEGs and JPEG 2000 pictures are converted too instead of going in as they are. Default: keep.</source>
        <translation>Die Farben der Seiten: keep behält die der Bilder, grey macht jede Seite grau, bw jede Seite schwarzweiß mit einer Schwelle, die dem Licht über die Seite folgt (für Text; Fotos von Seiten verlieren ihre Schatten), gespeichert als 1-Bit-Group-4. Mit grey oder bw werden auch JPEGs und JPEG-2000-Bilder umgewandelt, statt unverändert übernommen zu werden. Standard: keep.</translation>
    </message>
    <message>
        <source>The same as --colour.</source>
        <translation>Dasselbe wie --colour.</translation>
    </message>
</context>
<context>
    <name>ConsolePrompts</name>
    <message>
        <source>warning: </source>
        <translation>Warnung: </translation>
    </message>
    <message>
        <source>error: </source>
        <translation>Fehler: </translation>
    </message>
</context>
<context>
    <name>DlgHelp</name>
    <message>
        <source>Help Dialog</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Quirelle Demo Help</source>
        <translation>Hilfe zu Quirelle</translation>
    </message>
</context>
<context>
    <name>Message</name>
    <message>
        <source>Saved:</source>
        <translation>Gespeichert:</translation>
    </message>
    <message>
        <source>PDF Saved in File:
</source>
        <translation>PDF gespeichert in der Datei:
</translation>
    </message>
    <message>
        <source>Can&apos;t Create
</source>
        <translation>Anlegen fehlgeschlagen:
</translation>
    </message>
    <message>
        <source>No working folder could be made in {folder} ({reason}).</source>
        <translation>In {folder} konnte kein Arbeitsordner angelegt werden ({reason}).</translation>
    </message>
    <message>
        <source>Check that this folder exists and that you may write to it, then try again.</source>
        <translation>Prüfen Sie, ob es diesen Ordner gibt und ob Sie darin schreiben dürfen, und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>There are no pictures in the list, so no PDF was written.</source>
        <translation>Die Liste enthält keine Bilder, daher wurde kein PDF geschrieben.</translation>
    </message>
    <message>
        <source>Add pictures to the list, then create the PDF again.</source>
        <translation>Fügen Sie der Liste Bilder hinzu und erstellen Sie das PDF dann erneut.</translation>
    </message>
    <message>
        <source>Cancelled: nothing was written.</source>
        <translation>Abgebrochen: es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The picture {picture} {reason}.</source>
        <translation>Das Bild {picture} {reason}.</translation>
    </message>
    <message>
        <source>Nothing was written, and {file} was left as it was.</source>
        <translation>Es wurde nichts geschrieben, und {file} blieb, wie es war.</translation>
    </message>
    <message>
        <source>Try again; if it fails again, check the disk that holds the picture.</source>
        <translation>Versuchen Sie es erneut; scheitert es wieder, prüfen Sie den Datenträger, auf dem das Bild liegt.</translation>
    </message>
    <message>
        <source>A picture could not be staged in the working folder {folder}: {reason}.</source>
        <translation>Ein Bild konnte im Arbeitsordner {folder} nicht bereitgestellt werden: {reason}.</translation>
    </message>
    <message>
        <source>Free some disk space there, then try again.</source>
        <translation>Schaffen Sie dort Platz und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>There is not enough memory to convert {picture}, even on its own.</source>
        <translation>Der Speicher reicht nicht, um {picture} umzuwandeln, nicht einmal für dieses Bild allein.</translation>
    </message>
    <message>
        <source>Close other programs, or give the conversions more memory, then try again.</source>
        <translation>Schließen Sie andere Programme oder geben Sie den Umwandlungen mehr Speicher und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>The PDF could not be saved in {file}: {reason}.</source>
        <translation>Das PDF konnte nicht in {file} gespeichert werden: {reason}.</translation>
    </message>
    <message>
        <source>An existing file there was left as it was.</source>
        <translation>Eine Datei, die es dort schon gab, blieb unverändert.</translation>
    </message>
    <message>
        <source>Choose another folder or name, or free some disk space, then try again.</source>
        <translation>Wählen Sie einen anderen Ordner oder Namen oder schaffen Sie Platz auf dem Datenträger und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>No page could be made, so no PDF was written and {file} was left as it was.</source>
        <translation>Es ließ sich keine Seite machen, daher wurde kein PDF geschrieben und {file} blieb, wie es war.</translation>
    </message>
    <message>
        <source>Add pictures that this program can read, then create the PDF again.</source>
        <translation>Fügen Sie Bilder hinzu, die dieses Programm lesen kann, und erstellen Sie das PDF dann erneut.</translation>
    </message>
    <message numerus="yes">
        <source>%n pictures were left out of the PDF. The other pages keep their order.</source>
        <translation>
            <numerusform>%n Bild wurde im PDF ausgelassen. Die übrigen Seiten behalten ihre Reihenfolge.</numerusform>
            <numerusform>%n Bilder wurden im PDF ausgelassen. Die übrigen Seiten behalten ihre Reihenfolge.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n pictures are damaged: only part of each may show.</source>
        <translation>
            <numerusform>%n Bild ist beschädigt: womöglich ist nur ein Teil davon zu sehen.</numerusform>
            <numerusform>%n Bilder sind beschädigt: womöglich ist von jedem nur ein Teil zu sehen.</numerusform>
        </translation>
    </message>
    <message>
        <source>No output file was given.</source>
        <translation>Es wurde keine Ausgabedatei angegeben.</translation>
    </message>
    <message>
        <source>Name the PDF file to write.</source>
        <translation>Nennen Sie die PDF-Datei, die geschrieben werden soll.</translation>
    </message>
    <message>
        <source>The PDF cannot be written: {reason}.</source>
        <translation>Das PDF kann nicht geschrieben werden: {reason}.</translation>
    </message>
    <message>
        <source>Choose another name for it.</source>
        <translation>Wählen Sie einen anderen Namen dafür.</translation>
    </message>
    <message>
        <source>{file} is a folder.</source>
        <translation>{file} ist ein Ordner.</translation>
    </message>
    <message>
        <source>Give the name of the PDF file to write.</source>
        <translation>Geben Sie den Namen der PDF-Datei an, die geschrieben werden soll.</translation>
    </message>
    <message>
        <source>The PDF cannot be written in {folder}, because that folder does not exist.</source>
        <translation>Das PDF kann nicht in {folder} geschrieben werden, weil es diesen Ordner nicht gibt.</translation>
    </message>
    <message>
        <source>Make it, or choose another place.</source>
        <translation>Legen Sie ihn an oder wählen Sie einen anderen Ort.</translation>
    </message>
    <message>
        <source>The PDF cannot be written in {folder}, because it is not a folder.</source>
        <translation>Das PDF kann nicht in {folder} geschrieben werden, weil das kein Ordner ist.</translation>
    </message>
    <message>
        <source>Choose another place.</source>
        <translation>Wählen Sie einen anderen Ort.</translation>
    </message>
    <message>
        <source>The PDF cannot be written in {folder}, because this user may not make files there.</source>
        <translation>Das PDF kann nicht in {folder} geschrieben werden, weil dieser Benutzer dort keine Dateien anlegen darf.</translation>
    </message>
    <message>
        <source>The PDF would be written over the picture {picture}, so nothing was written.</source>
        <translation>Das PDF würde das Bild {picture} überschreiben, daher wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Choose another name for the PDF.</source>
        <translation>Wählen Sie einen anderen Namen für das PDF.</translation>
    </message>
    <message>
        <source>The page layout cannot be used: {reason}.</source>
        <translation>Das Seitenlayout ist nicht verwendbar: {reason}.</translation>
    </message>
    <message>
        <source>Choose another paper size or a smaller margin.</source>
        <translation>Wählen Sie ein anderes Papierformat oder einen schmaleren Rand.</translation>
    </message>
    <message>
        <source>The JPEG quality must be a whole number from 1 to 100, not {number}.</source>
        <translation>Die JPEG-Qualität muss eine ganze Zahl von 1 bis 100 sein, nicht {number}.</translation>
    </message>
    <message>
        <source>The folder {file} cannot be read: {reason}.</source>
        <translation>Der Ordner {file} kann nicht gelesen werden: {reason}.</translation>
    </message>
    <message>
        <source>Nothing was taken from it.</source>
        <translation>Es wurde nichts daraus übernommen.</translation>
    </message>
    <message>
        <source>The folder {file} holds no pictures this program reads, so nothing was taken from it.</source>
        <translation>Der Ordner {file} enthält keine Bilder, die dieses Programm liest, daher wurde nichts daraus übernommen.</translation>
    </message>
    <message>
        <source>Skipped {file}: its name is not that of a picture this program reads.</source>
        <translation>{file} übersprungen: sein Name ist nicht der eines Bildes, das dieses Programm liest.</translation>
    </message>
    <message>
        <source>Skipped {file}: it is hidden (its name starts with a dot).</source>
        <translation>{file} übersprungen: die Datei ist versteckt (ihr Name beginnt mit einem Punkt).</translation>
    </message>
    <message>
        <source>Skipped {file}: it is not a regular file.</source>
        <translation>{file} übersprungen: es ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>The list of names {file} cannot be read: {reason}, so nothing was written.</source>
        <translation>Die Namensliste {file} kann nicht gelesen werden: {reason}, daher wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Name a file that holds one name a line, or - for standard input.</source>
        <translation>Nennen Sie eine Datei mit einem Namen je Zeile oder - für die Standardeingabe.</translation>
    </message>
    <message>
        <source>There are no pictures to put in the PDF, so {file} was not written.</source>
        <translation>Es gibt keine Bilder für das PDF, daher wurde {file} nicht geschrieben.</translation>
    </message>
    <message>
        <source>Name pictures, or folders that hold some.</source>
        <translation>Nennen Sie Bilder oder Ordner, die welche enthalten.</translation>
    </message>
    <message>
        <source>Stopped by {word}, so nothing was written and {file} was left as it was.</source>
        <translation>Durch {word} angehalten, daher wurde nichts geschrieben und {file} blieb, wie es war.</translation>
    </message>
    <message>
        <source>No PDF was written.</source>
        <translation>Es wurde kein PDF geschrieben.</translation>
    </message>
    <message>
        <source>The OCR language {word} is not installed in {folder}, so nothing was written.</source>
        <translation>Die OCR-Sprache {word} ist in {folder} nicht installiert, daher wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Install the package {file}, or choose another language.</source>
        <translation>Installieren Sie das Paket {file} oder wählen Sie eine andere Sprache.</translation>
    </message>
    <message numerus="yes">
        <source>The text of %n pictures could not be recognised: their pages show them, but cannot be searched.</source>
        <translation>
            <numerusform>Der Text von %n Bild konnte nicht erkannt werden: seine Seite zeigt es, lässt sich aber nicht durchsuchen.</numerusform>
            <numerusform>Der Text von %n Bildern konnte nicht erkannt werden: ihre Seiten zeigen sie, lassen sich aber nicht durchsuchen.</numerusform>
        </translation>
    </message>
    <message>
        <source>{picture} {reason}</source>
        <extracomment>One picture of a list: its name, then what became of it.</extracomment>
        <translation>{picture} {reason}</translation>
    </message>
    <message>
        <source>Text cannot be recognised: the OCR module {file} cannot be loaded ({word}), so nothing was written.</source>
        <translation>Text kann nicht erkannt werden: Das OCR-Modul {file} lässt sich nicht laden ({word}), daher wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Install Quirelle again, or make the PDF without OCR.</source>
        <translation>Installieren Sie Quirelle erneut, oder erstellen Sie das PDF ohne OCR.</translation>
    </message>
</context>
<context>
    <name>OcrLanguages</name>
    <message>
        <source>it takes Tesseract&apos;s language names joined by +, such as eng or deu+eng</source>
        <translation>sie nimmt Tesseracts Sprachnamen, mit + verbunden, etwa eng oder deu+eng</translation>
    </message>
    <message>
        <source>osd is Tesseract&apos;s orientation data, not a language: give the languages of the text, such as eng or deu+eng</source>
        <translation>osd sind Tesseracts Ausrichtungsdaten, keine Sprache: geben Sie die Sprachen des Textes an, etwa eng oder deu+eng</translation>
    </message>
</context>
<context>
    <name>ProgressBar</name>
    <message>
        <source>converting</source>
        <translation>umwandeln</translation>
    </message>
    <message>
        <source>adding pages</source>
        <translation>Seiten einfügen</translation>
    </message>
    <message>
        <source>writing</source>
        <translation>schreiben</translation>
    </message>
    <message>
        <source>recognising text, page</source>
        <translation>Text erkennen, Seite</translation>
    </message>
    <message>
        <source>working</source>
        <translation>arbeiten</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Reading picture %1 of %2</source>
        <translation>Bild %1 von %2 wird gelesen</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>Recognising the text of page %1 of %2</source>
        <translation>Text von Seite %1 von %2 wird erkannt</translation>
    </message>
    <message>
        <source>Finishing the PDF</source>
        <translation>Das PDF wird fertiggestellt</translation>
    </message>
    <message>
        <source>Goes into the PDF as it is (JPEG), but it %1</source>
        <translation>Kommt unverändert ins PDF (JPEG), aber es %1</translation>
    </message>
    <message>
        <source>Goes into the PDF as it is (JPEG)</source>
        <translation>Kommt unverändert ins PDF (JPEG)</translation>
    </message>
    <message>
        <source>Goes into the PDF as it is (Group 4)</source>
        <translation>Kommt unverändert ins PDF (Group 4)</translation>
    </message>
    <message>
        <source>Goes into the PDF as it is (JPEG 2000)</source>
        <translation>Kommt unverändert ins PDF (JPEG 2000)</translation>
    </message>
    <message>
        <source>Will be converted to JPEG</source>
        <translation>Wird in JPEG umgewandelt</translation>
    </message>
    <message>
        <source>Will be stored without loss</source>
        <translation>Wird verlustfrei gespeichert</translation>
    </message>
    <message>
        <source>Will be stored without loss, one bit a pixel</source>
        <translation>Wird verlustfrei gespeichert, ein Bit je Pixel</translation>
    </message>
    <message>
        <source>Gets no page: the file %1</source>
        <translation>Bekommt keine Seite: die Datei %1</translation>
    </message>
    <message>
        <source>The file cannot be opened.</source>
        <translation>Die Datei kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The picture cannot be decoded.</source>
        <translation>Das Bild kann nicht dekodiert werden.</translation>
    </message>
    <message>
        <source>The file %1.</source>
        <translation>Die Datei %1.</translation>
    </message>
</context>
<context>
    <name>QtPrompts</name>
    <message numerus="yes">
        <source>... and %n more (see Show Details)</source>
        <translation>
            <numerusform>... und %n weiteres (siehe Details einblenden)</numerusform>
            <numerusform>... und %n weitere (siehe Details einblenden)</numerusform>
        </translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
</context>
<context>
    <name>QuirelleDlg</name>
    <message>
        <source>QuirelleDlg</source>
        <translation>QuirelleDlg</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Hochformat</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>Querformat</translation>
    </message>
</context>
<context>
    <name>Reason</name>
    <message>
        <source>cannot be read: the file is missing</source>
        <translation>kann nicht gelesen werden: die Datei fehlt</translation>
    </message>
    <message>
        <source>cannot be read: it is not a regular file</source>
        <translation>kann nicht gelesen werden: es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>cannot be read: {error}</source>
        <translation>kann nicht gelesen werden: {error}</translation>
    </message>
    <message>
        <source>is not a picture format this program can read</source>
        <translation>ist in keinem Bildformat, das dieses Programm lesen kann</translation>
    </message>
    <message>
        <source>cannot be decoded: the picture is damaged or incomplete</source>
        <translation>kann nicht dekodiert werden: das Bild ist beschädigt oder unvollständig</translation>
    </message>
    <message>
        <source>cannot be decoded: the picture is damaged, or larger than {limit}</source>
        <translation>kann nicht dekodiert werden: das Bild ist beschädigt oder größer als {limit}</translation>
    </message>
    <message>
        <source>cannot be decoded</source>
        <translation>kann nicht dekodiert werden</translation>
    </message>
    <message>
        <source>is too large: {width} x {height} pixels, the limit is {limit}; scale it down and add it again</source>
        <translation>ist zu groß: {width} x {height} Pixel, die Grenze liegt bei {limit}; verkleinern Sie es und fügen Sie es erneut hinzu</translation>
    </message>
    <message>
        <source>has no frame {number}</source>
        <translation>hat kein Einzelbild {number}</translation>
    </message>
    <message>
        <source>cannot be converted: there is not enough memory</source>
        <translation>kann nicht umgewandelt werden: der Speicher reicht nicht</translation>
    </message>
    <message>
        <source>cannot be read: its decoder is missing ({detail}); install Quirelle again</source>
        <translation>kann nicht gelesen werden: sein Decoder fehlt ({detail}); installieren Sie Quirelle erneut</translation>
    </message>
    <message>
        <source>holds no pixels</source>
        <translation>enthält keine Pixel</translation>
    </message>
    <message>
        <source>is too large for a JPEG page: {width} x {height} pixels, a side may have at most {number}</source>
        <translation>ist zu groß für eine JPEG-Seite: {width} x {height} Pixel, eine Kante darf höchstens {number} Pixel haben</translation>
    </message>
    <message>
        <source>cannot be encoded as JPEG: {detail}</source>
        <translation>kann nicht als JPEG kodiert werden: {detail}</translation>
    </message>
    <message>
        <source>cannot be compressed</source>
        <translation>kann nicht komprimiert werden</translation>
    </message>
    <message>
        <source>cannot be stored as a picture of two colours</source>
        <translation>kann nicht als Bild mit zwei Farben gespeichert werden</translation>
    </message>
    <message>
        <source>its converted copy cannot be created in {folder}: {error}</source>
        <translation>seine umgewandelte Kopie kann nicht in {folder} angelegt werden: {error}</translation>
    </message>
    <message>
        <source>its converted copy cannot be written to {folder}: {error}</source>
        <translation>seine umgewandelte Kopie kann nicht nach {folder} geschrieben werden: {error}</translation>
    </message>
    <message>
        <source>could not be read or turned into a PDF page</source>
        <translation>konnte nicht gelesen oder zu einer PDF-Seite gemacht werden</translation>
    </message>
    <message>
        <source>could not be staged: its converted copy vanished from the working folder</source>
        <translation>konnte nicht bereitgestellt werden: seine umgewandelte Kopie ist aus dem Arbeitsordner verschwunden</translation>
    </message>
    <message>
        <source>could not be staged: its converted copy could not be read back</source>
        <translation>konnte nicht bereitgestellt werden: seine umgewandelte Kopie ließ sich nicht zurücklesen</translation>
    </message>
    <message>
        <source>changed while the PDF was being made; add it again once it is complete</source>
        <translation>hat sich geändert, während das PDF entstand; fügen Sie es erneut hinzu, sobald es vollständig ist</translation>
    </message>
    <message>
        <source>would make the PDF larger than its format allows (10 GB); put it in a second PDF</source>
        <translation>würde das PDF größer machen, als sein Format erlaubt (10 GB); nehmen Sie es in ein zweites PDF auf</translation>
    </message>
    <message>
        <source>cannot be declared as a PDF image</source>
        <translation>kann nicht als PDF-Bild beschrieben werden</translation>
    </message>
    <message>
        <source>is damaged: only part of it may show</source>
        <translation>ist beschädigt: womöglich ist nur ein Teil davon zu sehen</translation>
    </message>
    <message>
        <source>is damaged: its header declares {width} x {height} pixels, more than its data can hold</source>
        <translation>ist beschädigt: sein Kopf gibt {width} x {height} Pixel an, mehr als seine Daten enthalten können</translation>
    </message>
    <message>
        <source>could not be recognised: {detail}</source>
        <translation>konnte nicht erkannt werden: {detail}</translation>
    </message>
    <message>
        <source>the output could not be opened ({error})</source>
        <translation>die Ausgabe konnte nicht geöffnet werden ({error})</translation>
    </message>
    <message>
        <source>the file could not be created in that folder ({error})</source>
        <translation>die Datei konnte in diesem Ordner nicht angelegt werden ({error})</translation>
    </message>
    <message>
        <source>the file&apos;s permissions could not be set ({error})</source>
        <translation>die Zugriffsrechte der Datei konnten nicht gesetzt werden ({error})</translation>
    </message>
    <message>
        <source>no temporary file could be made in {folder} ({error})</source>
        <translation>in {folder} konnte keine temporäre Datei angelegt werden ({error})</translation>
    </message>
    <message>
        <source>the document could not be written ({error})</source>
        <translation>das Dokument konnte nicht geschrieben werden ({error})</translation>
    </message>
    <message>
        <source>the document could not be saved to the disk ({error})</source>
        <translation>das Dokument konnte nicht auf den Datenträger gesichert werden ({error})</translation>
    </message>
    <message>
        <source>the file could not be put in place ({error})</source>
        <translation>die Datei konnte nicht an ihren Platz gebracht werden ({error})</translation>
    </message>
    <message>
        <source>the file could not be closed ({error})</source>
        <translation>die Datei konnte nicht geschlossen werden ({error})</translation>
    </message>
    <message>
        <source>the document could not be read back ({error})</source>
        <translation>das Dokument konnte nicht zurückgelesen werden ({error})</translation>
    </message>
    <message>
        <source>{path} names a descriptor that is not open</source>
        <translation>{path} bezeichnet einen Dateideskriptor, der nicht offen ist</translation>
    </message>
    <message>
        <source>{path} is a symbolic link that loops</source>
        <translation>{path} ist eine symbolische Verknüpfung, die im Kreis führt</translation>
    </message>
    <message>
        <source>{path} is a symbolic link into the folder {folder}, which does not exist</source>
        <translation>{path} ist eine symbolische Verknüpfung in den Ordner {folder}, den es nicht gibt</translation>
    </message>
    <message>
        <source>the margin must be a length of 0 or more</source>
        <translation>der Rand muss eine Länge von 0 oder mehr haben</translation>
    </message>
    <message>
        <source>the paper {pageWidth} x {pageHeight} {unit} cannot be used: each side must be {least} to {most} {unit}</source>
        <translation>das Papier {pageWidth} x {pageHeight} {unit} ist nicht verwendbar: jede Kante muss {least} bis {most} {unit} lang sein</translation>
    </message>
    <message>
        <source>the margin {margin} {unit} is too wide: a page side can be at most {most} {unit}</source>
        <translation>der Rand {margin} {unit} ist zu breit: eine Seitenkante kann höchstens {most} {unit} lang sein</translation>
    </message>
    <message>
        <source>the margin {margin} {unit} leaves no room for the picture on a page of {pageWidth} x {pageHeight} {unit}</source>
        <translation>der Rand {margin} {unit} lässt auf einer Seite von {pageWidth} x {pageHeight} {unit} keinen Platz für das Bild</translation>
    </message>
    <message numerus="yes">
        <source>%n megapixels</source>
        <translation>
            <numerusform>%n Megapixel</numerusform>
            <numerusform>%n Megapixel</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n pixels</source>
        <translation>
            <numerusform>%n Pixel</numerusform>
            <numerusform>%n Pixel</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quirelle::CAboutDlg</name>
    <message>
        <source>Quirelle README</source>
        <translation>README von Quirelle</translation>
    </message>
    <message>
        <source>How a PDF is made from JPEG pictures</source>
        <translation>Wie aus JPEG-Bildern ein PDF entsteht</translation>
    </message>
    <message>
        <source>No program could open the address:
%1
Install a web browser, or open the address in one yourself.</source>
        <translation>Kein Programm konnte die Adresse öffnen:
%1
Installieren Sie einen Webbrowser oder öffnen Sie die Adresse selbst in einem.</translation>
    </message>
</context>
<context>
    <name>quirelle::CDlgHelp</name>
    <message>
        <source>Control____________________</source>
        <translation>Bedienelement______________</translation>
    </message>
    <message>
        <source>Action performed_____________________________</source>
        <translation>Ausgeführte Aktion___________________________</translation>
    </message>
</context>
<context>
    <name>quirelle::CQuirelleDlg</name>
    <message>
        <source>pdf Files</source>
        <translation>PDF-Dateien</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>These were not added to the list:</source>
        <translation>Diese wurden der Liste nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>Quirelle is making the PDF.
Stop it and close Quirelle? Nothing will be written.</source>
        <translation>Quirelle erstellt gerade das PDF.
Anhalten und Quirelle schließen? Es wird nichts geschrieben.</translation>
    </message>
    <message>
        <source>The list of 1 picture you made is not kept when Quirelle closes.
Close Quirelle and lose the list?</source>
        <translation>Die Liste aus 1 Bild, die Sie zusammengestellt haben, geht beim Schließen von Quirelle verloren.
Quirelle schließen und die Liste verwerfen?</translation>
    </message>
    <message>
        <source>The list of %1 pictures you made is not kept when Quirelle closes.
Close Quirelle and lose the list?</source>
        <translation>Die Liste aus %1 Bildern, die Sie zusammengestellt haben, geht beim Schließen von Quirelle verloren.
Quirelle schließen und die Liste verwerfen?</translation>
    </message>
    <message>
        <source>The PDF file does not exist yet:
%1
Create it first with the OK button.</source>
        <translation>Die PDF-Datei gibt es noch nicht:
%1
Erstellen Sie sie zuerst mit der Schaltfläche OK.</translation>
    </message>
    <message>
        <source>No program could open the PDF file:
%1
Install a PDF viewer, then try Play again.</source>
        <translation>Kein Programm konnte die PDF-Datei öffnen:
%1
Installieren Sie einen PDF-Betrachter und versuchen Sie es dann erneut mit „PDF anzeigen“.</translation>
    </message>
</context>
<context>
    <name>quirelle::PageDrawing</name>
    <message>
        <source>No page with these choices</source>
        <translation>Mit dieser Auswahl gibt es keine Seite</translation>
    </message>
</context>
<context>
    <name>quirelle::PageSetupDlg</name>
    <message>
        <source>Classic (8.6 x 11.3 in)</source>
        <translation>Klassisch (8,6 x 11,3 Zoll)</translation>
    </message>
    <message>
        <source>A4 (210 x 297 mm)</source>
        <translation>A4 (210 x 297 mm)</translation>
    </message>
    <message>
        <source>A3 (297 x 420 mm)</source>
        <translation>A3 (297 x 420 mm)</translation>
    </message>
    <message>
        <source>A5 (148 x 210 mm)</source>
        <translation>A5 (148 x 210 mm)</translation>
    </message>
    <message>
        <source>Letter (8.5 x 11 in)</source>
        <translation>Letter (8,5 x 11 Zoll)</translation>
    </message>
    <message>
        <source>Legal (8.5 x 14 in)</source>
        <translation>Legal (8,5 x 14 Zoll)</translation>
    </message>
    <message>
        <source>Tabloid (11 x 17 in)</source>
        <translation>Tabloid (11 x 17 Zoll)</translation>
    </message>
    <message>
        <source>The picture&apos;s own size</source>
        <translation>So groß wie das Bild</translation>
    </message>
    <message>
        <source>Custom size</source>
        <translation>Eigene Größe</translation>
    </message>
    <message>
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message>
        <source>Page Setup</source>
        <translation>Seite einrichten</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Hochformat</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>Querformat</translation>
    </message>
    <message>
        <source>Automatic (as the picture)</source>
        <translation>Automatisch (wie das Bild)</translation>
    </message>
    <message>
        <source>Stretch to the page</source>
        <translation>Auf die Seite strecken</translation>
    </message>
    <message>
        <source>Fit inside the margins</source>
        <translation>In die Ränder einpassen</translation>
    </message>
    <message>
        <source>Fill the page, cut to the margins</source>
        <translation>Seite füllen, an den Rändern beschnitten</translation>
    </message>
    <message>
        <source>Actual size, centred</source>
        <translation>Originalgröße, zentriert</translation>
    </message>
    <message>
        <source>Every page of a multi-page TIFF and every frame of an
animated GIF or WebP becomes its own page</source>
        <translation>Jede Seite eines mehrseitigen TIFF und jedes Einzelbild eines
animierten GIF oder WebP wird eine eigene Seite</translation>
    </message>
    <message>
        <source>&amp;Paper:</source>
        <translation>&amp;Papier:</translation>
    </message>
    <message>
        <source>Custom si&amp;ze:</source>
        <translation>Eigene &amp;Größe:</translation>
    </message>
    <message>
        <source>&amp;Orientation:</source>
        <translation>&amp;Ausrichtung:</translation>
    </message>
    <message>
        <source>&amp;Fit:</source>
        <translation>&amp;Einpassen:</translation>
    </message>
    <message>
        <source>&amp;Margin:</source>
        <translation>&amp;Rand:</translation>
    </message>
    <message>
        <source>JPEG &amp;quality:</source>
        <translation>JPEG-&amp;Qualität:</translation>
    </message>
    <message>
        <source>Frames:</source>
        <translation>Einzelbilder:</translation>
    </message>
    <message>
        <source>&amp;Title:</source>
        <translation>&amp;Titel:</translation>
    </message>
    <message>
        <source>&amp;Author:</source>
        <translation>A&amp;utor:</translation>
    </message>
    <message>
        <source>Make text searchable (OCR)</source>
        <translation>Text durchsuchbar machen (OCR)</translation>
    </message>
    <message>
        <source>No OCR language is installed. Install one with its package, such as tesseract-ocr-eng or tesseract-ocr-deu.</source>
        <translation>Es ist keine OCR-Sprache installiert. Installieren Sie eine mit ihrem Paket, etwa tesseract-ocr-eng oder tesseract-ocr-deu.</translation>
    </message>
    <message>
        <source>Languages come with their packages: tesseract-ocr-eng, tesseract-ocr-deu, ...</source>
        <translation>Sprachen kommen mit ihren Paketen: tesseract-ocr-eng, tesseract-ocr-deu, ...</translation>
    </message>
    <message>
        <source>Text:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>Lossless</source>
        <translation>Verlustfrei</translation>
    </message>
    <message>
        <source>Automatic: two colours in one bit a pixel, drawings and screenshots without loss, photographs as JPEG. JPEG: every picture as JPEG. Lossless: nothing lost.</source>
        <translation>Automatisch: zwei Farben mit einem Bit je Pixel, Zeichnungen und Bildschirmfotos verlustfrei, Fotos als JPEG. JPEG: jedes Bild als JPEG. Verlustfrei: nichts geht verloren.</translation>
    </message>
    <message>
        <source>As the picture</source>
        <translation>Wie das Bild</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Graustufen</translation>
    </message>
    <message>
        <source>Black and white (text)</source>
        <translation>Schwarzweiß (Text)</translation>
    </message>
    <message>
        <source>Greyscale and black and white convert JPEG and JPEG 2000 pictures too.</source>
        <translation>Graustufen und Schwarzweiß wandeln auch JPEG- und JPEG-2000-Bilder um.</translation>
    </message>
    <message>
        <source>Co&amp;mpression:</source>
        <translation>Ko&amp;mpression:</translation>
    </message>
    <message>
        <source>Co&amp;lours:</source>
        <translation>Far&amp;ben:</translation>
    </message>
</context>
<context>
    <name>quirelle::PictureListModel</name>
    <message>
        <source>Add a picture</source>
        <translation>Ein Bild hinzufügen</translation>
    </message>
    <message>
        <source>Add %1 pictures</source>
        <translation>%1 Bilder hinzufügen</translation>
    </message>
    <message>
        <source>Delete a picture</source>
        <translation>Ein Bild löschen</translation>
    </message>
    <message>
        <source>Delete %1 pictures</source>
        <translation>%1 Bilder löschen</translation>
    </message>
    <message>
        <source>Clear the list</source>
        <translation>Die Liste leeren</translation>
    </message>
    <message>
        <source>Move a picture</source>
        <translation>Ein Bild verschieben</translation>
    </message>
    <message>
        <source>Move %1 pictures</source>
        <translation>%1 Bilder verschieben</translation>
    </message>
    <message>
        <source>Turn right</source>
        <translation>Nach rechts drehen</translation>
    </message>
    <message>
        <source>Turn left</source>
        <translation>Nach links drehen</translation>
    </message>
    <message>
        <source>Sort by name</source>
        <translation>Nach Namen sortieren</translation>
    </message>
    <message>
        <source>Sort by date taken</source>
        <translation>Nach Aufnahmedatum sortieren</translation>
    </message>
    <message>
        <source>Sort by file time</source>
        <translation>Nach Dateizeit sortieren</translation>
    </message>
    <message>
        <source>Reverse the order</source>
        <translation>Die Reihenfolge umkehren</translation>
    </message>
</context>
<context>
    <name>quirelle::PreviewPane</name>
    <message>
        <source>No picture chosen</source>
        <translation>Kein Bild gewählt</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
</context>
</TS>
