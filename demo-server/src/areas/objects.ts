// Property objects: the list with its filters, the card's record and attributes,
// creation, update, status, manager and deletion.
import type { App } from "../app.ts";
import { DEAL_TYPES, OBJECT_STATUSES, OBJECT_TYPES } from "../domain/codes.ts";
import { STATUS_WORDS } from "./status-words.ts";
import type { Address, PropertyObject } from "../domain/types.ts";
import { unprocessable } from "../http/errors.ts";
import { created, noContent, ok, page } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { idText, obj, oneOf, paging, q, type Infer } from "../http/validate.ts";
import { addressBody, createBody, updateBody } from "./object-bodies.ts";
import { requireMemberId } from "./people.ts";
import { thumbUrl } from "./urls.ts";

function coverUrl(app: App, o: PropertyObject): string | null {
  const cover = o.photos.find((p) => p.isCover) ?? o.photos[0];
  return cover ? thumbUrl(app, cover.fileId, cover.fileName) : null;
}

function summary(app: App, o: PropertyObject) {
  return {
    id: o.id,
    title: o.title,
    propertyType: o.propertyType,
    dealType: o.dealType,
    price: o.price,
    totalArea: o.totalArea,
    rooms: o.rooms,
    status: o.status,
    assignedManagerId: o.assignedManagerId,
    address: o.address?.value ?? null,
    coverUrl: coverUrl(app, o),
    createdAt: o.createdAt,
    updatedAt: o.updatedAt,
  };
}

function detail(app: App, o: PropertyObject) {
  return {
    ...summary(app, o),
    ownerPrice: o.ownerPrice,
    floor: o.floor,
    floorsTotal: o.floorsTotal,
    description: o.description,
    lat: o.address?.lat ?? null,
    lon: o.address?.lon ?? null,
    createdById: o.createdById,
  };
}

/** Objections a real server raises about values of the right type. */
function checkValues(b: { title: string; price: number | null; totalArea: number | null; floor: number | null; floorsTotal: number | null }): void {
  if (b.title.trim() === "") throw unprocessable("Поле «title»: название не может быть пустым");
  if (b.price !== null && b.price < 0) throw unprocessable("Поле «price»: цена не может быть отрицательной");
  if (b.totalArea !== null && b.totalArea <= 0) throw unprocessable("Поле «totalArea»: площадь должна быть больше нуля");
  if (b.floor !== null && b.floorsTotal !== null && b.floor > b.floorsTotal) {
    throw unprocessable("Поле «floor»: этаж больше этажности дома");
  }
}

/** Parts that came unset or null keep their stored value while the address line is unchanged. */
function mergeAddress(stored: Address | null, sent: Infer<typeof addressBody>): Address | null {
  if (sent === null) return null;
  const incoming = Object.fromEntries(Object.entries(sent).filter(([, v]) => v !== undefined)) as unknown as Address;
  if (!stored || stored.value !== sent.value) return incoming;
  const merged: Address = { ...stored };
  for (const [k, v] of Object.entries(incoming)) if (v !== null) (merged as unknown as Record<string, unknown>)[k] = v;
  return merged;
}

const statusRules: Record<string, (o: PropertyObject) => string | null> = {
  Sold: (o) => (o.dealType === "Rent" ? "объект сдаётся в аренду: используйте статус «Сдан»" : null),
  Rented: (o) => (o.dealType === "Sale" ? "объект продаётся: используйте статус «Продан»" : null),
};

const listQuery = {
  type: q.code(OBJECT_TYPES),
  deal: q.code(DEAL_TYPES),
  status: q.code(OBJECT_STATUSES),
  q: q.text(),
  manager: q.int(1, 1e9),
  ...paging,
};
const statusBody = obj({ status: oneOf(OBJECT_STATUSES) });
const assignBody = obj({ managerId: idText() });

export const objectRoutes = [
  route({
    method: "GET",
    path: "/api/v1/objects",
    permission: "objects.view",
    query: listQuery,
    handle({ app, query }) {
      const text = query.q?.trim().toLowerCase() ?? "";
      const rows = app.store.data.objects
        .filter(
          (o) =>
            (!query.type || o.propertyType === query.type) &&
            (!query.deal || o.dealType === query.deal) &&
            (!query.status || o.status === query.status) &&
            (query.manager === undefined || o.assignedManagerId === query.manager) &&
            (text === "" ||
              o.title.toLowerCase().includes(text) ||
              (o.address?.value.toLowerCase().includes(text) ?? false) ||
              String(o.id) === text),
        )
        .sort((a, b) => b.id - a.id)
        .map((o) => summary(app, o));
      return ok(page(rows, query.page, query.pageSize));
    },
  }),
  route({
    method: "GET",
    path: "/api/v1/objects/last-location",
    permission: "objects.view",
    handle({ app, me }) {
      const mine = app.store.data.objects.filter((o) => o.createdById === me.id && o.address);
      const last = mine.sort((a, b) => b.id - a.id)[0]?.address;
      return ok({
        region: last?.region ?? "Москва",
        locality: last?.city ?? last?.settlement ?? "Москва",
      });
    },
  }),
  route({
    method: "GET",
    path: "/api/v1/objects/:id",
    permission: "objects.view",
    handle: ({ app, params }) => ok(detail(app, app.store.object(params.id))),
  }),
  route({
    method: "GET",
    path: "/api/v1/objects/:id/attributes",
    permission: "objects.view",
    handle: ({ app, params }) => ok({ ...app.store.object(params.id).attributes }),
  }),
  route({
    method: "POST",
    path: "/api/v1/objects",
    permission: "objects.create",
    body: createBody,
    handle({ app, body, me }) {
      checkValues(body);
      requireMemberId(app, body.assignedManagerId, "assignedManagerId");
      const now = new Date().toISOString();
      const object: PropertyObject = {
        id: app.store.nextId("object"),
        title: body.title,
        propertyType: body.propertyType,
        dealType: body.dealType,
        price: body.price,
        ownerPrice: body.ownerPrice,
        totalArea: body.totalArea,
        rooms: body.rooms,
        floor: body.floor,
        floorsTotal: body.floorsTotal,
        description: body.description,
        assignedManagerId: body.assignedManagerId,
        status: "Draft",
        address: mergeAddress(null, body.address),
        attributes: body.attributes,
        photos: [],
        comments: [],
        publication: Object.fromEntries(app.store.data.feedPlatforms.map((p) => [p.code, false])),
        views30: 0,
        createdById: me.id,
        createdAt: now,
        updatedAt: now,
      };
      app.store.data.objects.push(object);
      app.store.audit({ userId: me.id, action: "create", entityType: "object", title: object.title, details: null });
      return created(detail(app, object));
    },
  }),
  route({
    method: "PUT",
    path: "/api/v1/objects/:id",
    permission: "objects.edit",
    body: updateBody,
    handle({ app, params, body, me }) {
      const object = app.store.object(params.id);
      checkValues(body);
      Object.assign(object, {
        title: body.title,
        price: body.price,
        ownerPrice: body.ownerPrice,
        totalArea: body.totalArea,
        rooms: body.rooms,
        floor: body.floor,
        floorsTotal: body.floorsTotal,
        description: body.description,
        address: mergeAddress(object.address, body.address),
        attributes: body.attributes,
        updatedAt: new Date().toISOString(),
      });
      app.store.audit({ userId: me.id, action: "update", entityType: "object", title: object.title, details: null });
      return noContent();
    },
  }),
  route({
    method: "PATCH",
    path: "/api/v1/objects/:id/status",
    permission: "objects.change_status",
    body: statusBody,
    handle({ app, params, body, me }) {
      const object = app.store.object(params.id);
      const objection = statusRules[body.status]?.(object);
      if (objection) throw unprocessable(`Поле «status»: ${objection}`);
      object.status = body.status;
      object.updatedAt = new Date().toISOString();
      app.store.audit({ userId: me.id, action: "status", entityType: "object", title: object.title, details: STATUS_WORDS.object[body.status] });
      return noContent();
    },
  }),
  route({
    method: "PATCH",
    path: "/api/v1/objects/:id/assign",
    permission: "objects.assign",
    body: assignBody,
    handle({ app, params, body }) {
      const object = app.store.object(params.id);
      requireMemberId(app, body.managerId, "managerId");
      object.assignedManagerId = body.managerId;
      object.updatedAt = new Date().toISOString();
      return noContent();
    },
  }),
  route({
    method: "DELETE",
    path: "/api/v1/objects/:id",
    permission: "objects.delete",
    handle({ app, params, me }) {
      const object = app.store.object(params.id);
      app.store.data.objects = app.store.data.objects.filter((o) => o.id !== object.id);
      for (const p of object.photos) app.store.data.files.delete(p.fileId);
      app.store.audit({ userId: me.id, action: "delete", entityType: "object", title: object.title, details: null });
      return noContent();
    },
  }),
];

