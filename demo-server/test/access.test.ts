// What each kind of seeded account may read and do, and that a refusal is one
// Russian sentence naming the missing right.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { DEMO_PASSWORD, TestServer } from "./helpers.ts";

let server: TestServer;
const tokens: Record<Account, string> = { owner: "", head: "", agent: "", viewer: "" };

type Account = "owner" | "head" | "agent" | "viewer";
const EMAILS: Record<Account, string> = {
  owner: "demo@velmar.ru",
  head: "kuznetsova@velmar.ru",
  agent: "petrov@velmar.ru",
  viewer: "elkin@velmar.ru",
};

before(async () => {
  server = await TestServer.start();
  for (const account of Object.keys(EMAILS) as Account[]) {
    tokens[account] = (await server.signIn(EMAILS[account], DEMO_PASSWORD)).accessToken;
  }
});
after(() => server.close());

const ALL = [200, 200, 200, 200];
// Owner, office head, agent, viewer.
const READS: [path: string, statuses: number[]][] = [
  ["/api/v1/objects?page=1&pageSize=20", ALL],
  ["/api/v1/objects/1", ALL],
  ["/api/v1/objects/1/photos", ALL],
  ["/api/v1/leads?page=1&pageSize=20", ALL],
  ["/api/v1/leads/1", ALL],
  ["/api/v1/clients?page=1&pageSize=20", ALL],
  ["/api/v1/tasks?page=1&pageSize=20", ALL],
  ["/api/v1/deals?", ALL],
  ["/api/v1/calls?page=1&pageSize=20", ALL],
  ["/api/v1/dashboard", ALL],
  ["/api/v1/analytics", ALL],
  ["/api/v1/team", ALL],
  ["/api/v1/profile", ALL],
  ["/api/v1/team/members", [200, 200, 403, 403]],
  ["/api/v1/team/roles", [200, 200, 403, 403]],
  ["/api/v1/team/4/activity", [200, 200, 403, 403]],
  ["/api/v1/offices", [200, 200, 403, 403]],
  ["/api/v1/offices/1", [200, 200, 403, 403]],
  ["/api/v1/roles", [200, 200, 403, 403]],
  ["/api/v1/roles/1", [200, 200, 403, 403]],
  ["/api/v1/feeds", [200, 200, 403, 403]],
  ["/api/v1/settings/agency", [200, 403, 403, 403]],
  ["/api/v1/settings/maps", [200, 403, 403, 403]],
  ["/api/v1/settings/dadata", [200, 403, 403, 403]],
  ["/api/v1/settings/api-keys", [200, 403, 403, 403]],
  ["/api/v1/billing/plans", [200, 403, 403, 403]],
  ["/api/v1/billing/subscription", [200, 403, 403, 403]],
];

const ACCOUNTS: Account[] = ["owner", "head", "agent", "viewer"];

/** A refusal the error line shows: Russian words only, one sentence. */
function assertRussianRefusal(detail: unknown, where: string): void {
  assert.equal(typeof detail, "string", where);
  assert.doesNotMatch(detail as string, /[A-Za-z]/, `${where}: ${detail}`);
  assert.match(detail as string, /^Недостаточно прав: у вашей роли нет права «[^»]+»\. Обратитесь к администратору агентства\.$/, where);
}

describe("reads by role", () => {
  for (const [path, statuses] of READS) {
    it(`GET ${path} → ${statuses.join(", ")}`, async () => {
      const got: number[] = [];
      for (const account of ACCOUNTS) {
        const answer = await server.get(path, tokens[account]);
        got.push(answer.status);
        if (answer.status === 403) assertRussianRefusal(answer.json?.detail, `${account} ${path}`);
      }
      assert.deepEqual(got, statuses);
    });
  }

  it("names the right that is missing", async () => {
    const answer = await server.get("/api/v1/roles/1", tokens.agent);
    assert.equal(answer.json.detail, "Недостаточно прав: у вашей роли нет права «Роли: Просмотр». Обратитесь к администратору агентства.");
  });

  it("refuses before it looks at the body", async () => {
    const answer = await server.call("POST", "/api/v1/tasks", { body: { title: 1 }, token: tokens.viewer });
    assert.equal(answer.status, 403);
  });
});

describe("writes by role", () => {
  const lead = { contactName: "Фёдор Ёжиков", phone: null, email: null, message: null, source: "Manual", objectId: null, consentGiven: true, assignedManagerId: null };
  // Each write as owner, office head, agent, viewer; reset between rows.
  const WRITES: [method: string, path: string, body: unknown, statuses: number[]][] = [
    ["POST", "/api/v1/leads", lead, [201, 201, 201, 403]],
    ["PATCH", "/api/v1/leads/1/status", { status: "Lost" }, [204, 204, 204, 403]],
    ["PATCH", "/api/v1/leads/1/assign", { managerId: "4" }, [204, 204, 403, 403]],
    ["PATCH", "/api/v1/tasks/1/status", { status: "Done" }, [204, 204, 204, 403]],
    ["PATCH", "/api/v1/objects/1/assign", { managerId: "4" }, [204, 204, 403, 403]],
    ["PATCH", "/api/v1/roles/4/permission", { key: "leads.delete", scope: 1 }, [204, 403, 403, 403]],
    ["PUT", "/api/v1/settings/dadata", { key: null }, [204, 403, 403, 403]],
  ];
  for (const [method, path, body, statuses] of WRITES) {
    it(`${method} ${path} → ${statuses.join(", ")}`, async () => {
      const got: number[] = [];
      for (const account of ACCOUNTS) {
        await server.control("POST", "/control/reset");
        const answer = await server.call(method, path, { body, token: tokens[account] });
        got.push(answer.status);
        if (answer.status === 403) assertRussianRefusal(answer.json?.detail, `${account} ${method} ${path}`);
      }
      assert.deepEqual(got, statuses);
    });
  }
});
