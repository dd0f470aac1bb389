// Listing feeds for the portals: overview, token rotation, validation, and the
// feed documents themselves (fetched by the portals, so without a bearer token).
import { randomBytes } from "node:crypto";
import type { App } from "../app.ts";
import type { PropertyObject } from "../domain/types.ts";
import { notFound, unprocessable } from "../http/errors.ts";
import { bytes, noContent, ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { emptyObject, q } from "../http/validate.ts";
import { requirePermission } from "./people.ts";
import { feedUrl, fileUrl } from "./urls.ts";

const validateQuery = { platform: q.text() };

function inFeed(app: App, platform: string): PropertyObject[] {
  return app.store.data.objects.filter((o) => o.status === "Active" && o.publication[platform] === true);
}

/** What each portal refuses. */
function problems(o: PropertyObject, platform: string): { field: string; message: string }[] {
  const out: { field: string; message: string }[] = [];
  if (o.price === null || o.price <= 0) out.push({ field: "price", message: "Не указана цена" });
  if (o.propertyType !== "Land" && (o.totalArea === null || o.totalArea <= 0)) out.push({ field: "totalArea", message: "Не указана площадь" });
  if (!o.address || o.address.lat == null || o.address.lon == null) out.push({ field: "address", message: "Адрес без координат" });
  const minPhotos = platform === "cian" ? 3 : 1;
  if (o.photos.length < minPhotos) out.push({ field: "photos", message: `Нужно не меньше ${minPhotos} фото` });
  if ((o.description ?? "").trim().length < 50) out.push({ field: "description", message: "Описание короче 50 символов" });
  if (platform === "avito" && o.propertyType === "Apartment" && o.floor === null) out.push({ field: "floor", message: "Не указан этаж" });
  return out;
}

function xmlEscape(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

function feedXml(app: App, platform: string): string {
  const offers = inFeed(app, platform)
    .map(
      (o) => `  <offer internal-id="${o.id}">
    <type>${o.dealType === "Sale" ? "продажа" : "аренда"}</type>
    <category>${xmlEscape(o.propertyType)}</category>
    <title>${xmlEscape(o.title)}</title>
    <price currency="RUB">${o.price ?? 0}</price>
    <area unit="кв. м">${o.totalArea ?? ""}</area>
    <location><address>${xmlEscape(o.address?.value ?? "")}</address><latitude>${o.address?.lat ?? ""}</latitude><longitude>${o.address?.lon ?? ""}</longitude></location>
${o.photos.map((p) => `    <image>${xmlEscape(fileUrl(app, p.fileId, p.fileName))}</image>`).join("\n")}
    <description>${xmlEscape(o.description ?? "")}</description>
  </offer>`,
    )
    .join("\n");
  return `<?xml version="1.0" encoding="UTF-8"?>\n<realty-feed platform="${platform}" generated="${new Date().toISOString()}">\n${offers}\n</realty-feed>\n`;
}

export const feedRoutes = [
  route({
    method: "GET",
    path: "/api/v1/feeds",
    permission: "feeds.view",
    handle({ app }) {
      const { feedPlatforms, feedToken, objects } = app.store.data;
      return ok({
        totalActive: objects.filter((o) => o.status === "Active").length,
        platforms: feedPlatforms.map((p) => ({
          code: p.code,
          label: p.label,
          inFeedCount: inFeed(app, p.code).length,
          feedUrl: feedUrl(app, feedToken, p.code),
        })),
      });
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/feeds/rotate",
    body: emptyObject,
    handle({ app, me }) {
      requirePermission(app, me, "feeds.regenerate_feed");
      app.store.data.feedToken = `ft${randomBytes(15).toString("hex")}`;
      return noContent();
    },
  }),
  route({
    method: "POST",
    path: "/api/v1/feeds/validate",
    permission: "feeds.view",
    query: validateQuery,
    body: emptyObject,
    handle({ app, query }) {
      const platform = query.platform ?? "";
      if (!app.store.data.feedPlatforms.some((p) => p.code === platform)) {
        throw unprocessable(`Поле «platform»: площадка «${platform}» не подключена`);
      }
      const objects = inFeed(app, platform);
      const errors = objects.flatMap((o) => problems(o, platform).map((p) => ({ objectId: o.id, objectTitle: o.title, ...p })));
      const faulty = new Set(errors.map((e) => e.objectId));
      return ok({ validCount: objects.length - faulty.size, errorCount: faulty.size, errors });
    },
  }),
  route({
    method: "GET",
    path: "/feeds/*token/*file",
    public: true,
    handle({ app, text }) {
      const platform = /^([a-z]+)\.xml$/.exec(text.file)?.[1];
      if (text.token !== app.store.data.feedToken || !platform || !app.store.data.feedPlatforms.some((p) => p.code === platform)) {
        throw notFound("Фид не найден");
      }
      return bytes(Buffer.from(feedXml(app, platform), "utf8"), "application/xml; charset=utf-8");
    },
  }),
];
