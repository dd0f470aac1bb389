// The object card's side panel: photos, publication on the portals, comments
// with attachments, and the PDF presentation.
import type { App } from "../app.ts";
import { PDF_CONTACTS } from "../domain/codes.ts";
import type { Member, PropertyObject } from "../domain/types.ts";
import { notFound, unprocessable } from "../http/errors.ts";
import type { FormPart } from "../http/multipart.ts";
import { bytes, created, noContent, ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { bool, emptyObject, obj, q, str } from "../http/validate.ts";
import { buildPdf, type PdfLine } from "../media/pdf.ts";
import { fileUrl, thumbUrl } from "./urls.ts";

/** The one file part of an upload, in the form field "file". */
export function uploadedFile(parts: FormPart[], imageOnly: boolean): FormPart & { fileName: string } {
  const unknown = parts.find((p) => p.field !== "file");
  if (unknown) throw unprocessable(`Поле «${unknown.field}»: неизвестное поле формы, ожидалось «file»`);
  const files = parts.filter((p) => p.field === "file");
  if (files.length !== 1) throw unprocessable("Поле «file»: ожидался ровно один файл");
  const file = files[0];
  if (file.fileName === null || file.fileName === "") throw unprocessable("Поле «file»: у файла нет имени");
  if (file.data.length === 0) throw unprocessable("Поле «file»: файл пустой");
  if (imageOnly && !file.contentType.toLowerCase().startsWith("image/")) {
    throw unprocessable(`Поле «file»: ожидалось изображение, получен ${file.contentType}`);
  }
  return { ...file, fileName: file.fileName };
}

function photoRows(app: App, o: PropertyObject) {
  return o.photos.map((p) => ({
    id: p.id,
    url: fileUrl(app, p.fileId, p.fileName),
    thumbUrl: thumbUrl(app, p.fileId, p.fileName),
    fileName: p.fileName,
    isCover: p.isCover,
  }));
}

function memberName(app: App, id: number | null): string {
  return app.store.data.members.find((m) => m.id === id)?.displayName ?? "";
}

const TYPE_NAMES: Record<string, string> = {
  Apartment: "Квартира", House: "Дом", Room: "Комната", Commercial: "Коммерция", Land: "Участок",
  HousePartial: "Часть дома", Townhouse: "Таунхаус", Cottage: "Коттедж",
};

function money(value: number | null): string {
  return value === null ? "-" : `${value.toLocaleString("en-US").replace(/,/g, " ")} RUB`;
}

function presentation(o: PropertyObject, contact: Member | undefined, agency: string): Buffer {
  const lines: PdfLine[] = [
    { text: agency, size: 12 },
    { text: o.title, size: 20, bold: true },
    { text: `Object #${o.id} · ${TYPE_NAMES[o.propertyType]} · ${o.dealType === "Sale" ? "Prodazha" : "Arenda"}`, size: 12 },
    { text: `Price: ${money(o.price)}`, size: 16, bold: true },
    { text: `Area: ${o.totalArea ?? "-"} m2   Rooms: ${o.rooms ?? "-"}   Floor: ${o.floor ?? "-"} / ${o.floorsTotal ?? "-"}`, size: 12 },
    { text: `Address: ${o.address?.value ?? "-"}`, size: 12 },
    { text: (o.description ?? "").slice(0, 110), size: 11 },
    { text: "Contact", size: 14, bold: true },
    { text: contact ? contact.displayName : "-", size: 12 },
    { text: contact ? `${contact.phone ?? ""}  ${contact.email}` : "", size: 12 },
  ];
  return buildPdf(`${agency}: ${o.title}`, lines);
}

const publicationBody = obj({ platform: str(), enabled: bool() });
const commentBody = obj({ text: str() });
const pdfQuery = { contact: q.code(PDF_CONTACTS) };

export const objectMediaRoutes = [
  route({
    method: "GET",
    path: "/api/v1/objects/:id/photos",
    permission: "objects.view",
    handle: ({ app, params }) => ok(photoRows(app, app.store.object(params.id))),
  }),
  route({
    method: "POST",
    path: "/api/v1/objects/:id/photos",
    permission: "objects.manage_photos",
    multipart: true,
    handle({ app, params, parts, me }) {
      const object = app.store.object(params.id);
      const upload = uploadedFile(parts, true);
      const file = app.store.addFile(upload.fileName, upload.contentType, upload.data);
      const photo = { id: app.store.nextId("photo"), fileId: file.id, fileName: upload.fileName, isCover: object.photos.length === 0 };
      object.photos.push(photo);
      app.store.audit({ userId: me.id, action: "create", entityType: "photo", title: object.title, details: null });
      return created(photoRows(app, object).find((p) => p.id === photo.id));
    },
  }),
  route({
    method: "PATCH",
    path: "/api/v1/objects/:id/photos/:photoId/cover",
    permission: "objects.manage_photos",
    body: emptyObject,
    handle({ app, params }) {
      const object = app.store.object(params.id);
      const photo = object.photos.find((p) => p.id === params.photoId);
      if (!photo) throw notFound("Фото не найдено");
      for (const p of object.photos) p.isCover = p === photo;
      return noContent();
    },
  }),
  route({
    method: "DELETE",
    path: "/api/v1/objects/:id/photos/:photoId",
    permission: "objects.manage_photos",
    handle({ app, params, me }) {
      const object = app.store.object(params.id);
      const photo = object.photos.find((p) => p.id === params.photoId);
      if (!photo) throw notFound("Фото не найдено");
      object.photos = object.photos.filter((p) => p !== photo);
      if (photo.isCover && object.photos.length > 0) object.photos[0].isCover = true;
      app.store.data.files.delete(photo.fileId);
      app.store.audit({ userId: me.id, action: "delete", entityType: "photo", title: object.title, details: null });
      return noContent();
    },
  }),
  route({
    method: "GET",
    path: "/api/v1/objects/:id/publication",
    permission: "objects.view",
    handle({ app, params }) {
      const object = app.store.object(params.id);
      return ok(app.store.data.feedPlatforms.map((p) => ({ platform: p.code, label: p.label, enabled: object.publication[p.code] ?? false })));
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/objects/:id/publication",
    permission: "objects.publish",
    body: publicationBody,
    handle({ app, params, body }) {
      const object = app.store.object(params.id);
      if (!app.store.data.feedPlatforms.some((p) => p.code === body.platform)) {
        throw unprocessable(`Поле «platform»: площадка «${body.platform}» не подключена`);
      }
      object.publication[body.platform] = body.enabled;
      return noContent();
    },
  }),
  route({
    method: "GET",
    path: "/api/v1/objects/:id/comments",
    permission: "objects.view",
    handle({ app, params }) {
      const object = app.store.object(params.id);
      return ok(
        object.comments.map((c) => {
          const file = c.attachmentFileId === null ? undefined : app.store.data.files.get(c.attachmentFileId);
          return {
            id: c.id,
            userId: c.userId,
            userName: memberName(app, c.userId),
            createdAt: c.createdAt,
            text: c.text,
            ...(file ? { attachmentUrl: fileUrl(app, file.id, file.fileName), attachmentFileName: file.fileName } : {}),
          };
        }),
      );
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/objects/:id/comments",
    permission: "objects.view",
    body: commentBody,
    handle({ app, params, body, me }) {
      const object = app.store.object(params.id);
      const comment = { id: app.store.nextId("comment"), userId: me.id, text: body.text, createdAt: new Date().toISOString(), attachmentFileId: null };
      object.comments.push(comment);
      return created({ id: comment.id });
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/objects/:id/comments/:commentId/attachment",
    permission: "objects.view",
    multipart: true,
    handle({ app, params, parts }) {
      const object = app.store.object(params.id);
      const comment = object.comments.find((c) => c.id === params.commentId);
      if (!comment) throw notFound("Комментарий не найден");
      const upload = uploadedFile(parts, false);
      const file = app.store.addFile(upload.fileName, upload.contentType, upload.data);
      comment.attachmentFileId = file.id;
      return created({ attachmentUrl: fileUrl(app, file.id, file.fileName), attachmentFileName: file.fileName });
    },
  }),
  route({
    method: "GET",
    path: "/api/v1/objects/pdf-contact",
    permission: "objects.view",
    handle: ({ app }) => ok({ contact: app.store.data.pdfContact }),
  }),
  route({
    method: "GET",
    path: "/api/v1/objects/:id/pdf",
    permission: "objects.view",
    query: pdfQuery,
    handle({ app, params, query, me }) {
      const object = app.store.object(params.id);
      const contact = (query.contact ?? app.store.data.pdfContact) === "creator"
        ? app.store.data.members.find((m) => m.id === object.createdById)
        : me;
      const pdf = presentation(object, contact, app.store.data.agency.name);
      return bytes(pdf, "application/pdf", { "Content-Disposition": `attachment; filename="object-${object.id}.pdf"` });
    },
  }),
];
