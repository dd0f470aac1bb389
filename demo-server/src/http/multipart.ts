// A small multipart/form-data reader: the app sends exactly one file part.
import { HttpError } from "./errors.ts";

export interface FormPart {
  field: string;
  fileName: string | null;
  contentType: string;
  data: Buffer;
}

function boundaryOf(contentType: string): string {
  const match = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType);
  const boundary = match?.[1] ?? match?.[2];
  if (!boundary) throw new HttpError(400, "В заголовке Content-Type нет boundary");
  return boundary.trim();
}

/** Reads the quoted value of a Content-Disposition parameter, undoing backslash escapes. */
function dispositionParam(header: string, name: string): string | null {
  const re = new RegExp(`(?:^|;)\\s*${name}="((?:[^"\\\\]|\\\\.)*)"`, "i");
  const match = re.exec(header);
  if (match) return match[1].replace(/\\(.)/g, "$1");
  const bare = new RegExp(`(?:^|;)\\s*${name}=([^;]+)`, "i").exec(header);
  return bare ? bare[1].trim() : null;
}

export function parseMultipart(contentType: string, body: Buffer): FormPart[] {
  const delimiter = Buffer.from(`--${boundaryOf(contentType)}`);
  const parts: FormPart[] = [];
  let pos = body.indexOf(delimiter);
  if (pos < 0) throw new HttpError(400, "Тело multipart без разделителей");
  for (;;) {
    pos += delimiter.length;
    if (body.subarray(pos, pos + 2).toString() === "--") break;
    if (body.subarray(pos, pos + 2).toString() === "\r\n") pos += 2;
    const next = body.indexOf(delimiter, pos);
    if (next < 0) throw new HttpError(400, "Тело multipart оборвано");
    const chunk = body.subarray(pos, next - 2); // drop the CRLF before the delimiter
    const headerEnd = chunk.indexOf("\r\n\r\n");
    if (headerEnd < 0) throw new HttpError(400, "Часть multipart без заголовков");
    const headers = chunk.subarray(0, headerEnd).toString("utf8").split("\r\n");
    let disposition = "";
    let partType = "application/octet-stream";
    for (const line of headers) {
      const colon = line.indexOf(":");
      const key = line.slice(0, colon).trim().toLowerCase();
      const value = line.slice(colon + 1).trim();
      if (key === "content-disposition") disposition = value;
      if (key === "content-type") partType = value;
    }
    parts.push({
      field: dispositionParam(disposition, "name") ?? "",
      fileName: dispositionParam(disposition, "filename"),
      contentType: partType,
      data: Buffer.from(chunk.subarray(headerEnd + 4)),
    });
    pos = next;
  }
  return parts;
}
