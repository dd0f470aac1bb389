// Agency settings: requisites, maps, the DaData key and the agency's API keys.
import { randomBytes } from "node:crypto";
import type { App } from "../app.ts";
import { TAX_REGIMES } from "../domain/codes.ts";
import { notFound, unprocessable } from "../http/errors.ts";
import { created, noContent, ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { bool, int, nullable, obj, str } from "../http/validate.ts";
import { checkEmail } from "./leads.ts";
import { blankToNull, requirePermission } from "./people.ts";

const text = str();
const textOrNull = nullable(str());

/** The whole agency record travels back, shown fields and the others alike. */
const agencyBody = obj({
  id: int(),
  name: text,
  legalName: textOrNull,
  taxRegime: nullable(int()),
  inn: textOrNull,
  ogrn: textOrNull,
  kpp: textOrNull,
  contactEmail: textOrNull,
  contactPhone: textOrNull,
  subdomain: text,
  customDomain: textOrNull,
  accentColorOverride: textOrNull,
  logoUrl: textOrNull,
  timezone: text,
  createdAt: text,
});
const mapsBody = obj({ key: textOrNull, yandexEnabled: bool(), openFreeEnabled: bool() });
const dadataBody = obj({ key: textOrNull });
const apiKeyBody = obj({ description: textOrNull });

function digitsField(value: string | null, field: string, lengths: number[], label: string): string | null {
  const v = blankToNull(value);
  if (v !== null && !(new RegExp(`^\\d+$`).test(v) && lengths.includes(v.length))) {
    throw unprocessable(`Поле «${field}»: ${label} — ${lengths.join(" или ")} цифр`);
  }
  return v;
}

function saveAgency(app: App, body: ReturnType<typeof agencyBody>): void {
  const agency = app.store.data.agency;
  if (body.id !== agency.id) throw unprocessable("Поле «id»: не совпадает с агентством");
  if (body.subdomain !== agency.subdomain) throw unprocessable("Поле «subdomain»: поддомен не меняется");
  if (body.name.trim() === "") throw unprocessable("Поле «name»: название агентства не может быть пустым");
  if (body.taxRegime !== null && !(TAX_REGIMES as readonly number[]).includes(body.taxRegime)) {
    throw unprocessable(`Поле «taxRegime»: ожидалось одно из ${TAX_REGIMES.join(", ")} или null`);
  }
  checkEmail(body.contactEmail, "contactEmail");
  const accent = blankToNull(body.accentColorOverride);
  if (accent !== null && !/^#[0-9a-fA-F]{6}$/.test(accent)) {
    throw unprocessable("Поле «accentColorOverride»: ожидался цвет вида #rrggbb");
  }
  const domain = blankToNull(body.customDomain);
  if (domain !== null && !/^[a-z0-9.-]+\.[a-z]{2,}$/i.test(domain)) throw unprocessable("Поле «customDomain»: неверное имя домена");
  Object.assign(agency, {
    name: body.name,
    legalName: blankToNull(body.legalName),
    taxRegime: body.taxRegime,
    inn: digitsField(body.inn, "inn", [10, 12], "ИНН"),
    ogrn: digitsField(body.ogrn, "ogrn", [13, 15], "ОГРН"),
    kpp: digitsField(body.kpp, "kpp", [9], "КПП"),
    contactEmail: blankToNull(body.contactEmail),
    contactPhone: blankToNull(body.contactPhone),
    customDomain: domain,
    accentColorOverride: accent,
  });
}

export const settingsRoutes = [
  route({ method: "GET", path: "/api/v1/settings/agency", permission: "agency_settings.view", handle: ({ app }) => ok({ ...app.store.data.agency }) }),
  route({
    method: "PUT",
    path: "/api/v1/settings/agency",
    body: agencyBody,
    handle({ app, body, me }) {
      requirePermission(app, me, "agency_settings.edit");
      saveAgency(app, body);
      return noContent();
    },
  }),
  route({ method: "GET", path: "/api/v1/settings/maps", permission: "agency_settings.edit", handle: ({ app }) => ok({ ...app.store.data.maps }) }),
  route({
    method: "PUT",
    path: "/api/v1/settings/maps",
    body: mapsBody,
    handle({ app, body, me }) {
      requirePermission(app, me, "agency_settings.edit");
      const key = blankToNull(body.key);
      if (body.yandexEnabled && key === null) throw unprocessable("Поле «key»: для Яндекс.Карт нужен API-ключ");
      app.store.data.maps = { key, yandexEnabled: body.yandexEnabled, openFreeEnabled: body.openFreeEnabled };
      return noContent();
    },
  }),
  route({ method: "GET", path: "/api/v1/settings/dadata", permission: "agency_settings.edit", handle: ({ app }) => ok({ key: app.store.data.dadataKey }) }),
  route({
    method: "PUT",
    path: "/api/v1/settings/dadata",
    body: dadataBody,
    handle({ app, body, me }) {
      requirePermission(app, me, "agency_settings.edit");
      app.store.data.dadataKey = blankToNull(body.key);
      return noContent();
    },
  }),
  route({
    method: "GET",
    path: "/api/v1/settings/api-keys",
    permission: "agency_settings.edit",
    handle: ({ app }) => ok([...app.store.data.apiKeys].sort((a, b) => b.createdAt.localeCompare(a.createdAt) || b.id - a.id)),
  }),
  route({
    method: "POST",
    path: "/api/v1/settings/api-keys",
    body: apiKeyBody,
    handle({ app, body, me }) {
      requirePermission(app, me, "agency_settings.edit");
      // Only the prefix is kept: the full key is shown once, in this answer.
      const key = `vk_${randomBytes(20).toString("hex")}`;
      const apiKey = {
        id: app.store.nextId("apiKey"),
        keyPrefix: key.slice(0, 9),
        description: blankToNull(body.description),
        isActive: true,
        createdAt: new Date().toISOString(),
      };
      app.store.data.apiKeys.push(apiKey);
      return created({ id: apiKey.id, key, keyPrefix: apiKey.keyPrefix });
    },
  }),
  route({
    method: "DELETE",
    path: "/api/v1/settings/api-keys/:id",
    handle({ app, params, me }) {
      requirePermission(app, me, "agency_settings.edit");
      const apiKey = app.store.data.apiKeys.find((k) => k.id === params.id);
      if (!apiKey) throw notFound("Ключ не найден");
      apiKey.isActive = false;
      return noContent();
    },
  }),
];
