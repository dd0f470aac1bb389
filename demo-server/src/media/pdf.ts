// A one-page PDF presentation with the standard Helvetica font. Standard fonts
// carry no Cyrillic, so Russian text is written in Latin transliteration.
const TRANSLIT: Record<string, string> = {
  а: "a", б: "b", в: "v", г: "g", д: "d", е: "e", ё: "e", ж: "zh", з: "z", и: "i", й: "y", к: "k", л: "l",
  м: "m", н: "n", о: "o", п: "p", р: "r", с: "s", т: "t", у: "u", ф: "f", х: "kh", ц: "ts", ч: "ch", ш: "sh",
  щ: "sch", ъ: "", ы: "y", ь: "", э: "e", ю: "yu", я: "ya",
};

export function latin(text: string): string {
  let out = "";
  for (const ch of text) {
    const lower = ch.toLowerCase();
    const mapped = TRANSLIT[lower];
    if (mapped !== undefined) {
      out += ch !== lower && mapped.length > 0 ? mapped[0].toUpperCase() + mapped.slice(1) : mapped;
    } else if (ch === "²") {
      out += "2";
    } else if (ch === "«" || ch === "»") {
      out += '"';
    } else if (ch === "—" || ch === "–") {
      out += "-";
    } else if (ch >= " " && ch <= "~") {
      out += ch;
    } else {
      out += " ";
    }
  }
  return out;
}

function pdfString(text: string): string {
  return `(${latin(text).replace(/\\/g, "\\\\").replace(/\(/g, "\\(").replace(/\)/g, "\\)")})`;
}

export interface PdfLine {
  text: string;
  size: number;
  bold?: boolean;
}

/** Builds a valid single-page A4 PDF whose lines run down from the top. */
export function buildPdf(title: string, lines: PdfLine[]): Buffer {
  let y = 780;
  const ops: string[] = ["0.15 0.39 0.92 rg 40 800 515 4 re f", "0 0 0 rg"];
  for (const line of lines) {
    y -= line.size + 10;
    ops.push(`BT /${line.bold ? "F2" : "F1"} ${line.size} Tf 50 ${y} Td ${pdfString(line.text)} Tj ET`);
  }
  const content = ops.join("\n");
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
    `<< /Length ${Buffer.byteLength(content, "latin1")} >>\nstream\n${content}\nendstream`,
    `<< /Title ${pdfString(title)} /Producer (Velmar demo server) >>`,
  ];
  let body = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  const offsets: number[] = [];
  objects.forEach((object, i) => {
    offsets.push(Buffer.byteLength(body, "latin1"));
    body += `${i + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xrefAt = Buffer.byteLength(body, "latin1");
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) body += `${String(offset).padStart(10, "0")} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R /Info 7 0 R >>\nstartxref\n${xrefAt}\n%%EOF\n`;
  return Buffer.from(body, "latin1");
}
