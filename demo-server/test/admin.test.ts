import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { assertRefused, PNG, TestServer } from "./helpers.ts";

let server: TestServer;
before(async () => {
  server = await TestServer.start();
});
beforeEach(() => server.control("POST", "/control/reset"));
after(() => server.close());

const invite = (overrides: Record<string, unknown> = {}) => ({
  email: "new.agent@velmar.ru",
  firstName: "Иван",
  lastName: "Новый",
  roleCode: "manager",
  phone: null,
  telegram: null,
  instagram: null,
  adminComment: null,
  officeId: 2,
  password: null,
  ...overrides,
});

describe("team", () => {
  it("lists members with the owner and the signed-in member marked, and assignable roles with the default last", async () => {
    const members = (await server.get("/api/v1/team/members")).json;
    assert.equal(members.length, 10);
    assert.ok(members.some((m: { status: string }) => m.status === "Invited"), "an invited member to show the badge");
    assert.deepEqual([members[0].isOwner, members[0].isMe, members[1].isOwner], [true, true, false]);
    const roles = (await server.get("/api/v1/team/roles")).json;
    assert.ok(!roles.some((r: { code: string }) => r.code === "owner"));
    assert.equal(roles.at(-1).code, "manager");
    const list = (await server.get("/api/v1/team")).json;
    assert.ok(list.every((m: { id: number; name: string }) => typeof m.id === "number" && m.name.length > 0));
  });

  it("invites a member who can then sign in with the temporary password", async () => {
    const answer = await server.post("/api/v1/team/invite", invite());
    assert.equal(answer.status, 201, answer.text);
    const row = (await server.get("/api/v1/team/members")).json.find((m: { id: number }) => m.id === answer.json.id);
    assert.deepEqual([row.status, row.officeName, row.roleCode], ["Invited", "Офис «Профсоюзная»", "manager"]);
    await server.signIn("new.agent@velmar.ru", answer.json.tempPassword);
    const after = (await server.get("/api/v1/team/members")).json.find((m: { id: number }) => m.id === answer.json.id);
    assert.equal(after.status, "Active");
    assert.equal((await server.post("/api/v1/team/invite", invite())).status, 409, "the e-mail is taken now");
  });

  const badInvites: [string, Record<string, unknown>, string][] = [
    ["the owner role", { roleCode: "owner" }, "roleCode"],
    ["a malformed e-mail", { email: "agent" }, "email"],
    ["telegram left out", { telegram: undefined }, "telegram"],
    ["an office nobody has", { officeId: 9 }, "officeId"],
    ["an office id as text", { officeId: "2" }, "officeId"],
    ["a short password", { password: "123" }, "password"],
  ];
  for (const [name, overrides, field] of badInvites) {
    it(`refuses an invitation with ${name}`, async () => {
      assertRefused(await server.post("/api/v1/team/invite", JSON.parse(JSON.stringify(invite(overrides)))), field);
    });
  }

  it("changes roles, blocks, resets passwords and deletes, but never the owner or oneself", async () => {
    assert.equal((await server.patch("/api/v1/team/4/role", { roleCode: "office_head" })).status, 204);
    assertRefused(await server.patch("/api/v1/team/4/role", { roleCode: "boss" }), "roleCode");
    assert.equal((await server.patch("/api/v1/team/1/role", { roleCode: "admin" })).status, 403);
    assert.equal((await server.patch("/api/v1/team/1/active", { active: false })).status, 403);
    assert.equal((await server.post("/api/v1/team/1/reset-password", {})).status, 403);
    assert.equal((await server.del("/api/v1/team/1")).status, 403);

    const reset = await server.post("/api/v1/team/5/reset-password", {});
    assert.equal(reset.status, 200);
    await server.signIn("sokolova@velmar.ru", reset.json.tempPassword);
    assertRefused(await server.post("/api/v1/team/5/reset-password", null), "тело запроса");

    assert.equal((await server.patch("/api/v1/team/5/active", { active: false })).status, 204);
    const blocked = await server.call("POST", "/api/v1/auth/login", { body: { email: "sokolova@velmar.ru", password: reset.json.tempPassword, deviceId: "desktop" }, token: null });
    assert.equal(blocked.status, 403);

    assert.equal((await server.del("/api/v1/team/6")).status, 204);
    assert.equal((await server.get("/api/v1/team/members")).json.length, 9);
    assert.equal((await server.get("/api/v1/offices/3")).json.headUserId, null, "the office lost its head");
    assert.equal((await server.del("/api/v1/team/6")).status, 404);
  });

  it("saves contacts and shows the activity log newest first", async () => {
    const body = { firstName: "Алексей", lastName: "Петров", phone: "+7 (999) 000-11-22", telegram: null, whatsApp: null, instagram: "@petrov", adminComment: null, officeId: 3, isOfficeHead: true };
    assert.equal((await server.put("/api/v1/team/4/contacts", body)).status, 204);
    const row = (await server.get("/api/v1/team/members")).json.find((m: { id: number }) => m.id === 4);
    assert.deepEqual([row.officeId, row.isOfficeHead, row.instagram], [3, true, "@petrov"]);
    assert.equal((await server.get("/api/v1/offices/3")).json.headUserId, 4);
    assertRefused(await server.put("/api/v1/team/4/contacts", { ...body, officeId: null }), "isOfficeHead");
    assertRefused(await server.put("/api/v1/team/4/contacts", { ...body, email: "x@y.ru" }), "email");
    const log = (await server.get("/api/v1/team/1/activity")).json;
    assert.ok(log.length > 0);
    const times = log.map((e: { occurredAt: string }) => e.occurredAt);
    assert.deepEqual(times, [...times].sort().reverse());
    assert.equal(log[0].action, "update", "the contacts change is the newest entry");
  });
});

describe("office heads", () => {
  type Row = { id: number; officeId: number | null; isOfficeHead: boolean };
  const rows = async (): Promise<Row[]> => (await server.get("/api/v1/team/members")).json;
  const heads = async () => (await rows()).filter((m) => m.isOfficeHead).map((m) => [m.id, m.officeId]);
  const headOf = async (office: number) => (await server.get(`/api/v1/offices/${office}`)).json.headUserId;
  const contacts = { firstName: null, lastName: null, phone: null, telegram: null, whatsApp: null, instagram: null, adminComment: null };

  it("reads the same head through offices and through the team", async () => {
    assert.deepEqual(await heads(), [[1, 1], [3, 2], [6, 3]]);
    const office2 = (await server.get("/api/v1/offices/2")).json;
    assert.equal((await server.put("/api/v1/offices/2", { name: office2.name, isHeadOffice: false, phone: office2.phone, headUserId: 5 })).status, 204);
    assert.deepEqual(await heads(), [[1, 1], [5, 2], [6, 3]], "member 3 is no longer shown as head");

    // Unticked in the employee card: the office has no head any more.
    assert.equal((await server.put("/api/v1/team/5/contacts", { ...contacts, officeId: 2, isOfficeHead: false })).status, 204);
    assert.equal(await headOf(2), null);
    assert.deepEqual(await heads(), [[1, 1], [6, 3]]);

    // Ticked for a member of the office: that member heads it.
    assert.equal((await server.put("/api/v1/team/3/contacts", { ...contacts, officeId: 2, isOfficeHead: true })).status, 204);
    assert.equal(await headOf(2), 3);
    // Moving the head to another office leaves the old one without a head.
    assert.equal((await server.put("/api/v1/team/3/contacts", { ...contacts, officeId: 1, isOfficeHead: false })).status, 204);
    assert.equal(await headOf(2), null);
  });

  it("attaches a head chosen for a new office to it, and frees the office they headed", async () => {
    const created = await server.post("/api/v1/offices", { name: "Офис в Одинцово", isHeadOffice: false, phone: null, headUserId: 6 });
    assert.equal(created.status, 201);
    assert.equal(await headOf(created.json.id), 6);
    assert.equal(await headOf(3), null);
    assert.deepEqual(await heads(), [[1, 1], [3, 2], [6, created.json.id]]);
    const offices = (await server.get("/api/v1/offices")).json as { id: number; managerCount: number }[];
    assert.equal(offices.find((o) => o.id === created.json.id)?.managerCount, 1);
  });
});

describe("who can act", () => {
  const office = async (id: number) => (await server.get(`/api/v1/offices/${id}`)).json;

  it("counts and takes as heads only members who can act; blocking a head leaves the office without one", async () => {
    // Office 3: its head Лебедев and the blocked Новикова; office 2 also has the never-signed-in Орлов.
    assert.deepEqual([(await office(3)).managerCount, (await office(2)).managerCount], [1, 2]);
    assert.equal((await server.patch("/api/v1/team/6/active", { active: false })).status, 204);
    assert.deepEqual([(await office(3)).headUserId, (await office(3)).managerCount], [null, 0]);
    const o2 = await office(2);
    for (const id of [9, 7, 8]) {
      assertRefused(await server.put("/api/v1/offices/2", { name: o2.name, isHeadOffice: false, phone: o2.phone, headUserId: id }), "headUserId");
    }
    const team = (await server.get("/api/v1/team")).json.map((m: { id: number }) => m.id);
    const counted = (await server.get("/api/v1/offices")).json.reduce((n: number, o: { managerCount: number }) => n + o.managerCount, 0);
    assert.equal(counted, team.length, "the offices count whom the team list offers");
  });

  it("renames a member in the list when the display name was made from the names", async () => {
    const body = { firstName: "Алексей", lastName: "Петров-Водкин", phone: null, telegram: null, whatsApp: null, instagram: null, adminComment: null, officeId: 1, isOfficeHead: false };
    assert.equal((await server.put("/api/v1/team/4/contacts", body)).status, 204);
    const row = (await server.get("/api/v1/team/members")).json.find((m: { id: number }) => m.id === 4);
    assert.equal(row.displayName, "Алексей Петров-Водкин");
    assert.ok((await server.get("/api/v1/team")).json.some((m: { name: string }) => m.name === "Алексей Петров-Водкин"));
    // A display name the member chose in the profile stays.
    const petrov = await server.signIn("petrov@velmar.ru");
    const profile = (await server.get("/api/v1/profile", petrov.accessToken)).json;
    const chosen = { firstName: profile.firstName, lastName: profile.lastName, middleName: null, displayName: "Алексей П.", jobTitle: null, phone: null, about: null, isPublicOnSite: false, publicSlug: null };
    assert.equal((await server.call("PUT", "/api/v1/profile", { body: chosen, token: petrov.accessToken })).status, 204);
    assert.equal((await server.put("/api/v1/team/4/contacts", { ...body, lastName: "Петров" })).status, 204);
    assert.equal((await server.get("/api/v1/team/members")).json.find((m: { id: number }) => m.id === 4).displayName, "Алексей П.");
  });
});

describe("activity log wording", () => {
  it("logs a password reset and a role change by the role's name", async () => {
    assert.equal((await server.post("/api/v1/team/5/reset-password", {})).status, 200);
    let log = (await server.get("/api/v1/team/1/activity")).json;
    assert.deepEqual([log[0].action, log[0].entityType, log[0].title, log[0].details], ["update", "member", "Марина Соколова", "Пароль сброшен"]);
    assert.equal((await server.patch("/api/v1/team/5/role", { roleCode: "office_head" })).status, 204);
    log = (await server.get("/api/v1/team/1/activity")).json;
    assert.deepEqual([log[0].title, log[0].details], ["Марина Соколова", "Роль: Руководитель отдела"]);
  });

  it("writes status changes in Russian and sign-ins without an entity", async () => {
    assert.equal((await server.patch("/api/v1/team/5/active", { active: false })).status, 204);
    let log = (await server.get("/api/v1/team/1/activity")).json;
    assert.deepEqual([log[0].action, log[0].entityType, log[0].details], ["status", "member", "Заблокирован"]);
    const task = (await server.get("/api/v1/tasks?page=1&pageSize=1")).json.items[0];
    assert.equal((await server.patch(`/api/v1/tasks/${task.id}/status`, { status: "Done" })).status, 204);
    log = (await server.get("/api/v1/team/1/activity")).json;
    assert.deepEqual([log[0].entityType, log[0].details], ["task", "Выполнена"]);
    const signIns = log.filter((e: { action: string }) => e.action === "login");
    assert.ok(signIns.length > 0 && signIns.every((e: { entityType: unknown }) => e.entityType === null));
  });
});

describe("offices", () => {
  it("creates, edits, moves the head-office mark and deletes", async () => {
    const created = await server.post("/api/v1/offices", { name: "Офис в Одинцово", isHeadOffice: false, phone: null, headUserId: null });
    assert.equal(created.status, 201);
    const id = created.json.id;
    assert.equal((await server.put(`/api/v1/offices/${id}`, { name: "Офис в Одинцово", isHeadOffice: true, phone: "+7 (495) 000-00-00", headUserId: 4 })).status, 204);
    const offices = (await server.get("/api/v1/offices")).json;
    assert.deepEqual(offices.filter((o: { isHeadOffice: boolean }) => o.isHeadOffice).map((o: { id: number }) => o.id), [id]);
    assert.equal((await server.del(`/api/v1/offices/${id}`)).status, 409, "the head office stays");
    assert.equal((await server.del("/api/v1/offices/3")).status, 204);
    assert.equal((await server.get("/api/v1/team/members")).json.find((m: { id: number }) => m.id === 6).officeId, null);
    assertRefused(await server.post("/api/v1/offices", { name: "X", isHeadOffice: false, phone: null, headUserId: 99 }), "headUserId");
    assertRefused(await server.post("/api/v1/offices", { name: "X", isHeadOffice: "no", phone: null, headUserId: null }), "isHeadOffice");
    assert.equal((await server.get("/api/v1/offices/77")).status, 404);
  });
});

describe("roles", () => {
  it("creates a role as a copy and changes one permission at a time", async () => {
    const list = (await server.get("/api/v1/roles")).json;
    const manager = list.find((r: { code: string }) => r.code === "manager");
    assert.equal(manager.memberCount, 4);
    const created = await server.post("/api/v1/roles", { name: "Старший риелтор", copyFromRoleId: manager.id });
    assert.equal(created.status, 201);
    const copy = (await server.get(`/api/v1/roles/${created.json.id}`)).json;
    assert.deepEqual(copy.permissions, (await server.get(`/api/v1/roles/${manager.id}`)).json.permissions);
    assert.equal(copy.isSystem, false);
    assert.equal((await server.patch(`/api/v1/roles/${copy.id}/permission`, { key: "leads.delete", scope: 2 })).status, 204);
    assert.equal((await server.patch(`/api/v1/roles/${copy.id}/permission`, { key: "objects.view", scope: 0 })).status, 204);
    const changed = (await server.get(`/api/v1/roles/${copy.id}`)).json.permissions;
    assert.equal(changed["leads.delete"], 2);
    assert.equal(changed["objects.view"] ?? 0, 0);
    assertRefused(await server.patch(`/api/v1/roles/${copy.id}/permission`, { key: "objects.fly", scope: 1 }), "key");
    assertRefused(await server.patch(`/api/v1/roles/${copy.id}/permission`, { key: "leads.view", scope: 4 }), "scope");
    assert.equal((await server.patch("/api/v1/roles/1/permission", { key: "leads.view", scope: 0 })).status, 403);
    assert.equal((await server.post("/api/v1/roles", { name: "Пустая", copyFromRoleId: null })).status, 201);
    assertRefused(await server.post("/api/v1/roles", { name: "Копия", copyFromRoleId: "4" }), "copyFromRoleId");
  });
});

describe("feeds", () => {
  it("serves each platform's feed at its URL until the token is replaced", async () => {
    const overview = (await server.get("/api/v1/feeds")).json;
    assert.equal(overview.platforms.length, 3);
    const avito = overview.platforms[0];
    const xml = await (await fetch(avito.feedUrl)).text();
    assert.equal((xml.match(/<offer /g) ?? []).length, avito.inFeedCount);
    assert.equal((await server.post("/api/v1/feeds/rotate", {})).status, 204);
    const renewed = (await server.get("/api/v1/feeds")).json.platforms[0];
    assert.notEqual(renewed.feedUrl, avito.feedUrl);
    assert.equal((await fetch(avito.feedUrl)).status, 404);
    assert.equal((await fetch(renewed.feedUrl)).status, 200);
  });

  it("validates a platform's feed and names the faulty fields", async () => {
    const answer = await server.post("/api/v1/feeds/validate?platform=cian", {});
    assert.equal(answer.status, 200);
    const { validCount, errorCount, errors } = answer.json;
    const inFeed = (await server.get("/api/v1/feeds")).json.platforms[1].inFeedCount;
    assert.equal(validCount + errorCount, inFeed);
    assert.ok(errorCount > 0 && errors.length >= errorCount);
    for (const e of errors) assert.deepEqual(Object.keys(e).slice(1), ["objectTitle", "field", "message"]);
    assertRefused(await server.post("/api/v1/feeds/validate?platform=ebay", {}), "platform");
    assertRefused(await server.post("/api/v1/feeds/validate?platform=cian", { fix: true }), "fix");
  });
});

describe("settings", () => {
  it("takes the agency record back whole and refuses changes to what is fixed", async () => {
    const agency = (await server.get("/api/v1/settings/agency")).json;
    assert.equal((await server.put("/api/v1/settings/agency", { ...agency, name: "Велмар", inn: "", accentColorOverride: "#112233" })).status, 204);
    const saved = (await server.get("/api/v1/settings/agency")).json;
    assert.deepEqual([saved.name, saved.inn, saved.accentColorOverride], ["Велмар", null, "#112233"]);
    const { timezone: _t, ...partial } = agency;
    assertRefused(await server.put("/api/v1/settings/agency", partial), "timezone");
    assertRefused(await server.put("/api/v1/settings/agency", { ...agency, subdomain: "other" }), "subdomain");
    assertRefused(await server.put("/api/v1/settings/agency", { ...agency, taxRegime: 4 }), "taxRegime");
    assertRefused(await server.put("/api/v1/settings/agency", { ...agency, inn: "12ab" }), "inn");
    assertRefused(await server.put("/api/v1/settings/agency", { ...agency, accentColorOverride: "blue" }), "accentColorOverride");
  });

  it("saves maps and the DaData key", async () => {
    assertRefused(await server.put("/api/v1/settings/maps", { key: null, yandexEnabled: true, openFreeEnabled: true }), "key");
    assert.equal((await server.put("/api/v1/settings/maps", { key: "ymaps-123", yandexEnabled: true, openFreeEnabled: false })).status, 204);
    assert.deepEqual((await server.get("/api/v1/settings/maps")).json, { key: "ymaps-123", yandexEnabled: true, openFreeEnabled: false });
    assert.equal((await server.put("/api/v1/settings/dadata", { key: "dd-1" })).status, 204);
    assert.deepEqual((await server.get("/api/v1/settings/dadata")).json, { key: "dd-1" });
    const log = (await server.control("GET", "/control/log?path=/api/v1/settings/dadata")).json;
    assert.deepEqual(log.find((e: { method: string }) => e.method === "PUT").body, { key: "***" }, "API keys are masked in the log");
  });

  it("shows a new API key once and lists it by its prefix until revoked", async () => {
    const created = await server.post("/api/v1/settings/api-keys", { description: "CRM сайта" });
    assert.equal(created.status, 201);
    assert.ok(created.json.key.startsWith(created.json.keyPrefix));
    const keys = (await server.get("/api/v1/settings/api-keys")).json;
    assert.equal(keys[0].keyPrefix, created.json.keyPrefix);
    assert.ok(!JSON.stringify(keys).includes(created.json.key));
    assert.equal((await server.del(`/api/v1/settings/api-keys/${created.json.id}`)).status, 204);
    assert.equal((await server.get("/api/v1/settings/api-keys")).json[0].isActive, false);
    assert.equal((await server.del("/api/v1/settings/api-keys/99")).status, 404);
  });
});

describe("billing", () => {
  const returnUrl = "https://crm.velmar.ru/billing/return";

  it("checks out a dearer plan through the payment page and a cheaper one by message", async () => {
    const plans = (await server.get("/api/v1/billing/plans")).json;
    assert.deepEqual(plans.map((p: { sortOrder: number }) => p.sortOrder), [2, 1, 3]);
    const trial = (await server.get("/api/v1/billing/subscription")).json;
    assert.equal(trial.planCode, "pro");
    assert.equal(trial.status, "Trialing");
    assert.equal(trial.trialEndsAt, trial.currentPeriodEnd);
    await server.control("POST", "/control/subscription", { status: "Active", trialEndsAt: null });
    assert.equal((await server.get("/api/v1/billing/subscription")).json.trialEndsAt, null);
    assert.equal((await server.post("/api/v1/billing/checkout", { planCode: "pro", months: 1, returnUrl })).status, 409);
    const cheaper = await server.post("/api/v1/billing/checkout", { planCode: "start", months: 1, returnUrl });
    assert.equal(typeof cheaper.json.message, "string");
    assert.equal(cheaper.json.confirmationUrl, undefined);
    const dearer = await server.post("/api/v1/billing/checkout", { planCode: "agency", months: 1, returnUrl });
    assert.ok(dearer.json.confirmationUrl.startsWith(server.origin));
    assert.match(await (await fetch(dearer.json.confirmationUrl)).text(), /Агентство/);
    const paid = await fetch(`${dearer.json.confirmationUrl}/confirm`, { redirect: "manual" });
    assert.equal(paid.status, 302);
    assert.equal(paid.headers.get("location"), returnUrl);
    assert.equal((await server.get("/api/v1/billing/subscription")).json.planName, "Агентство");
  });

  it("refuses to check out the plan being trialled, in a sentence", async () => {
    const answer = await server.post("/api/v1/billing/checkout", { planCode: "pro", months: 1, returnUrl });
    assert.equal(answer.status, 409);
    assert.match(answer.json.detail, /^Тариф «Профи» уже подключён на пробный период/);
  });

  it("serves the page the payment sends the browser back to, without a token", async () => {
    const page = await server.get("/billing/return", null);
    assert.equal(page.status, 200);
    assert.match(page.headers.get("content-type") ?? "", /^text\/html/);
    assert.match(page.text, /Оплата завершена/);
  });

  it("sets or removes the subscription through the test control", async () => {
    await server.control("POST", "/control/subscription", { status: "Suspended" });
    assert.equal((await server.get("/api/v1/billing/subscription")).json.status, "Suspended");
    await server.control("POST", "/control/subscription", { none: true });
    assert.equal((await server.get("/api/v1/billing/subscription")).json, null);
    await server.control("POST", "/control/reset");
  });

  it("refuses a wrong checkout body", async () => {
    assertRefused(await server.post("/api/v1/billing/checkout", { planCode: "gold", months: 1, returnUrl }), "planCode");
    assertRefused(await server.post("/api/v1/billing/checkout", { planCode: "agency", months: "1", returnUrl }), "months");
    assertRefused(await server.post("/api/v1/billing/checkout", { planCode: "agency", months: 1 }), "returnUrl");
  });
});

describe("profile", () => {
  const body = { firstName: "Ольга", lastName: "Смирнова", middleName: null, displayName: "Ольга С.", jobTitle: null, phone: "+7 (999) 123-45-67", about: null, isPublicOnSite: true, publicSlug: "olga" };

  it("saves the profile and replaces the photo", async () => {
    assert.equal((await server.put("/api/v1/profile", body)).status, 204);
    const profile = (await server.get("/api/v1/profile")).json;
    assert.deepEqual([profile.displayName, profile.publicSlug, profile.middleName], ["Ольга С.", "olga", null]);
    const up = await server.upload("/api/v1/profile/avatar", "me.png", "image/png", PNG);
    assert.equal(up.status, 201);
    const avatarUrl = (await server.get("/api/v1/profile")).json.avatarUrl;
    assert.deepEqual(Buffer.from(await (await fetch(avatarUrl)).arrayBuffer()), PNG);
    assert.equal((await server.get("/api/v1/team")).json[0].avatarUrl, avatarUrl);
  });

  const bad: [Record<string, unknown>, string, number][] = [
    [{ displayName: "" }, "displayName", 422],
    [{ publicSlug: "Моя страница" }, "publicSlug", 422],
    [{ publicSlug: null }, "publicSlug", 422],
    [{ email: "x@y.ru" }, "email", 422],
  ];
  for (const [overrides, field, status] of bad) {
    it(`refuses a profile with a bad «${field}»`, async () => assertRefused(await server.put("/api/v1/profile", { ...body, ...overrides }), field, status));
  }

  it("refuses a slug another member has", async () => {
    assert.equal((await server.put("/api/v1/profile", { ...body, publicSlug: "petrov" })).status, 409);
  });
});
