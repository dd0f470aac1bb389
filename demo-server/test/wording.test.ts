// The texts that screens show as the server sends them are Russian words a
// reader understands: no wire codes, no keys, and wording that fits any member.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { TestServer } from "./helpers.ts";

let server: TestServer;
before(async () => {
  server = await TestServer.start();
});
beforeEach(() => server.control("POST", "/control/reset"));
after(() => server.close());

// Names that are written in Latin letters in Russian too.
const BRANDS = new Set(["Telegram", "API", "Velmar", "CRM", "WhatsApp", "Instagram", "PDF"]);

function latinWords(text: string): string[] {
  return (text.match(/[A-Za-z][A-Za-z0-9_.]*/g) ?? []).filter((w) => !BRANDS.has(w));
}

/** Every text with where it came from, for the message of a failure. */
type Texts = [where: string, text: string | null | undefined][];

async function all<T>(path: string): Promise<T[]> {
  const rows: T[] = [];
  for (let page = 1; ; page++) {
    const answer = (await server.get(`${path}${path.includes("?") ? "&" : "?"}page=${page}&pageSize=100`)).json;
    rows.push(...answer.items);
    if (rows.length >= answer.total) return rows;
  }
}

async function shownTexts(): Promise<Texts> {
  const texts: Texts = [];
  const leads = await all<{ id: number }>("/api/v1/leads");
  for (const { id } of leads) {
    const lead = (await server.get(`/api/v1/leads/${id}`)).json;
    for (const a of lead.activities) {
      texts.push([`lead #${id} type`, a.type], [`lead #${id} text`, a.text], [`lead #${id} user`, a.userName]);
    }
  }
  for (const c of await all<{ id: number; status: string }>("/api/v1/calls")) texts.push([`call #${c.id} status`, c.status]);
  const analytics = (await server.get("/api/v1/analytics")).json;
  for (const step of analytics.funnel) texts.push(["funnel", step.name]);
  for (const m of (await server.get("/api/v1/team/members")).json) {
    texts.push([`member #${m.id} role`, m.roleName], [`member #${m.id} office`, m.officeName]);
    for (const e of (await server.get(`/api/v1/team/${m.id}/activity`)).json) {
      texts.push([`activity #${e.id} title`, e.title], [`activity #${e.id} details`, e.details]);
    }
  }
  for (const r of (await server.get("/api/v1/team/roles")).json) texts.push([`assignable role ${r.code}`, r.name]);
  for (const r of (await server.get("/api/v1/roles")).json) texts.push([`role #${r.id}`, r.name]);
  for (const d of (await server.get("/api/v1/deals?")).json.items) {
    texts.push([`deal #${d.id} manager`, d.managerName], [`deal #${d.id} office`, d.officeName]);
  }
  for (const p of (await server.get("/api/v1/billing/plans")).json) texts.push([`plan ${p.code}`, p.name]);
  return texts;
}

describe("wording", () => {
  it("shows no Latin code in any text a screen shows as received, seeded or after live changes", async () => {
    // Live changes of every kind that writes a text.
    await server.patch("/api/v1/leads/1/status", { status: "Scheduled" });
    await server.patch("/api/v1/leads/1/assign", { managerId: "5" });
    await server.post("/api/v1/leads/1/activities", { text: "Перезвонить" });
    await server.patch("/api/v1/team/4/role", { roleCode: "office_head" });
    await server.post("/api/v1/team/5/reset-password", {});
    await server.patch("/api/v1/team/6/active", { active: false });
    const texts = await shownTexts();
    assert.ok(texts.length > 1000, `only ${texts.length} texts`);
    const coded = texts.filter(([, text]) => text && latinWords(text).length > 0).map(([where, text]) => `${where}: ${text}`);
    assert.deepEqual(coded, []);
  });

  it("writes the lead history in wording that fits a woman or a man", async () => {
    const gendered = /(^|[^а-яё])(отправил|позвонил|назначил|добавил|созвонился|договорился|показал)([^а-яё]|$)/iu;
    const texts = (await shownTexts()).filter(([where]) => where.startsWith("lead"));
    const found = texts.filter(([, text]) => text && gendered.test(text)).map(([where, text]) => `${where}: ${text}`);
    assert.deepEqual(found, []);
  });

  it("gives the answers of a live refusal in Russian", async () => {
    const agent = await server.signIn("petrov@velmar.ru");
    for (const path of ["/api/v1/settings/maps", "/api/v1/team/members", "/api/v1/roles/2"]) {
      const answer = await server.get(path, agent.accessToken);
      assert.equal(answer.status, 403);
      assert.deepEqual(latinWords(answer.json.detail), [], answer.json.detail);
    }
    const checkout = await server.post("/api/v1/billing/checkout", { planCode: "pro", months: 1, returnUrl: `${server.origin}/billing/return` });
    assert.deepEqual(latinWords(checkout.json.detail), [], checkout.json.detail);
  });
});
