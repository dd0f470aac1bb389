import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { assertRefused, PNG, TestServer } from "./helpers.ts";

let server: TestServer;
before(async () => {
  server = await TestServer.start();
});
beforeEach(() => server.control("POST", "/control/reset"));
after(() => server.close());

const ATTRIBUTES = {
  livingArea: 30, kitchenArea: 10, landArea: null, ceilingHeight: 2.7, isStudio: false, buildYear: 2015,
  isNewBuilding: false, mortgage: true, haggle: false, renovation: "Euro", buildingType: "Monolith", balcony: "Loggia",
  bathroom: "Separate", parking: null, lotType: null, hasLift: true, hasRubbishChute: false, metroName: "Арбатская",
  metroTimeMin: 7, rentPeriod: null, propertyRights: "Owner", requiresDeposit: false, depositAmount: null, commercialType: null,
};

function createBody(overrides: Record<string, unknown> = {}) {
  return {
    title: "2-комн. квартира у метро",
    propertyType: "Apartment",
    dealType: "Sale",
    price: 15500000,
    ownerPrice: 15000000,
    totalArea: 54.3,
    rooms: 2,
    floor: 5,
    floorsTotal: 12,
    description: "Светлая квартира",
    assignedManagerId: 4,
    address: { value: "г Москва, ул Арбат, д 24", fiasId: "x", lat: 55.75, lon: 37.59, postalCode: "119002", region: "Москва", area: null, city: "Москва", settlement: null, street: "ул Арбат", house: "24", block: null, flat: "5", kladrId: null, fiasLevel: "8", qcGeo: "0" },
    attributes: ATTRIBUTES,
    ...overrides,
  };
}

function updateBody(overrides: Record<string, unknown> = {}) {
  const { propertyType: _t, dealType: _d, assignedManagerId: _m, ...rest } = createBody();
  return { ...rest, ...overrides };
}

describe("objects list", () => {
  it("pages through all objects with a stable total", async () => {
    const first = await server.get("/api/v1/objects?page=1&pageSize=20");
    const third = await server.get("/api/v1/objects?page=3&pageSize=20");
    const beyond = await server.get("/api/v1/objects?page=4&pageSize=20");
    assert.equal(first.json.total, 60);
    assert.equal(first.json.items.length, 20);
    assert.equal(third.json.items.length, 20);
    assert.deepEqual(beyond.json, { items: [], total: 60 });
    const ids = new Set([...first.json.items, ...third.json.items].map((o: { id: number }) => o.id));
    assert.equal(ids.size, 40, "pages do not overlap");
    for (const key of ["id", "title", "propertyType", "dealType", "price", "status", "assignedManagerId", "address"]) {
      assert.ok(key in first.json.items[0], key);
    }
  });

  const filters: [string, (o: Record<string, unknown>) => boolean][] = [
    ["type=Commercial", (o) => o.propertyType === "Commercial"],
    ["deal=Rent", (o) => o.dealType === "Rent"],
    ["status=Sold", (o) => o.status === "Sold"],
    ["manager=4", (o) => o.assignedManagerId === 4],
    ["type=Apartment&deal=Sale&status=Active", (o) => o.propertyType === "Apartment" && o.dealType === "Sale" && o.status === "Active"],
    ["q=%D0%A5%D0%B8%D0%BC%D0%BA%D0%B8", (o) => String(o.address).includes("Химки")],
  ];
  for (const [query, keep] of filters) {
    it(`filters by ${decodeURIComponent(query)}`, async () => {
      const all = (await server.get("/api/v1/objects?page=1&pageSize=100")).json.items as Record<string, unknown>[];
      const answer = await server.get(`/api/v1/objects?${query}&page=1&pageSize=100`);
      assert.equal(answer.status, 200, answer.text);
      const expected = all.filter(keep).map((o) => o.id);
      assert.ok(expected.length > 0, "the seed has matching objects");
      assert.deepEqual(answer.json.items.map((o: { id: number }) => o.id), expected);
      assert.equal(answer.json.total, expected.length);
    });
  }

  const badQueries: [string, string][] = [
    ["type=Castle&page=1&pageSize=20", "type"],
    ["page=0&pageSize=20", "page"],
    ["page=1&pageSize=500", "pageSize"],
    ["search=x&page=1&pageSize=20", "search"],
    ["page=1&page=2&pageSize=20", "page"],
    ["manager=abc&page=1&pageSize=20", "manager"],
  ];
  for (const [query, field] of badQueries) {
    it(`refuses ?${query}`, async () => assertRefused(await server.get(`/api/v1/objects?${query}`), field));
  }
});

describe("object card", () => {
  it("creates an object that the list and the card then show", async () => {
    const answer = await server.post("/api/v1/objects", createBody({ assignedManagerId: "5" }));
    assert.equal(answer.status, 201, answer.text);
    const id = answer.json.id;
    assert.equal(id, 61);
    const card = await server.get(`/api/v1/objects/${id}`);
    assert.equal(card.json.title, "2-комн. квартира у метро");
    assert.equal(card.json.status, "Draft");
    assert.equal(card.json.assignedManagerId, 5);
    assert.equal(card.json.address, "г Москва, ул Арбат, д 24");
    assert.equal(card.json.lat, 55.75);
    assert.deepEqual((await server.get(`/api/v1/objects/${id}/attributes`)).json, ATTRIBUTES);
    assert.equal((await server.get("/api/v1/objects?page=1&pageSize=20")).json.total, 61);
    const location = await server.get("/api/v1/objects/last-location");
    assert.deepEqual(location.json, { region: "Москва", locality: "Москва" });
  });

  const badCreates: [string, Record<string, unknown>, string][] = [
    ["missing kind", { propertyType: undefined }, "propertyType"],
    ["unknown kind", { propertyType: "Castle" }, "propertyType"],
    ["extra member", { status: "Active" }, "status"],
    ["price as text", { price: "15 млн" }, "price"],
    ["description as a number", { description: 5 }, "description"],
    ["manager nobody has", { assignedManagerId: 99 }, "assignedManagerId"],
    ["latitude as text", { address: { value: "x", lat: "55" } }, "address.lat"],
    ["address without its line", { address: { city: "Москва" } }, "address.value"],
    ["unknown address part", { address: { value: "x", country: "RU" } }, "address.country"],
    ["attributes missing a key", { attributes: { ...ATTRIBUTES, haggle: undefined } }, "attributes.haggle"],
    ["renovation code unknown", { attributes: { ...ATTRIBUTES, renovation: "Luxury" } }, "attributes.renovation"],
    ["boolean as text", { attributes: { ...ATTRIBUTES, isStudio: "false" } }, "attributes.isStudio"],
    ["empty title", { title: "  " }, "title"],
    ["floor above the building", { floor: 15, floorsTotal: 12 }, "floor"],
  ];
  for (const [name, overrides, field] of badCreates) {
    it(`refuses a create with ${name}`, async () => {
      const body = JSON.parse(JSON.stringify(createBody(overrides)));
      assertRefused(await server.post("/api/v1/objects", body), field);
      assert.equal((await server.get("/api/v1/objects?page=1&pageSize=20")).json.total, 60, "nothing was created");
    });
  }

  it("updates the record; an untouched address line keeps its other parts", async () => {
    const before = (await server.get("/api/v1/objects/1")).json;
    const answer = await server.put("/api/v1/objects/1", updateBody({
      title: "Новое название",
      address: { value: before.address, fiasId: null, lat: before.lat, lon: before.lon, postalCode: null },
    }));
    assert.equal(answer.status, 204, answer.text);
    const after = (await server.get("/api/v1/objects/1")).json;
    assert.equal(after.title, "Новое название");
    assert.equal(after.address, before.address);
    const feed = await server.post("/api/v1/feeds/validate?platform=avito", {});
    assert.equal(feed.status, 200);
    assert.ok(!feed.json.errors.some((e: { objectId: number; field: string }) => e.objectId === 1 && e.field === "address"));
  });

  it("refuses an update that carries the kind, the deal or the manager", async () => {
    for (const field of ["propertyType", "dealType", "assignedManagerId"]) {
      assertRefused(await server.put("/api/v1/objects/2", updateBody({ [field]: field === "assignedManagerId" ? 4 : "Sale" })), field);
    }
  });

  it("changes status and manager, with the server's objections", async () => {
    assert.equal((await server.patch("/api/v1/objects/1/status", { status: "Reserved" })).status, 204);
    assert.equal((await server.get("/api/v1/objects/1")).json.status, "Reserved");
    assertRefused(await server.patch("/api/v1/objects/3/status", { status: "Sold" }), "status"); // object 3 is a rental
    assertRefused(await server.patch("/api/v1/objects/1/status", { status: "Gone" }), "status");
    assert.equal((await server.patch("/api/v1/objects/1/assign", { managerId: "6" })).status, 204);
    assert.equal((await server.get("/api/v1/objects/1")).json.assignedManagerId, 6);
    assert.equal((await server.patch("/api/v1/objects/1/assign", { managerId: "" })).status, 204);
    assert.equal((await server.get("/api/v1/objects/1")).json.assignedManagerId, null);
    assertRefused(await server.patch("/api/v1/objects/1/assign", { managerId: 6 }), "managerId");
    assertRefused(await server.patch("/api/v1/objects/1/assign", { managerId: "77" }), "managerId");
  });

  it("answers 404 for objects that do not exist and for unknown paths", async () => {
    const missing = [
      ["GET", "/api/v1/objects/999"],
      ["GET", "/api/v1/objects/999/photos"],
      ["PUT", "/api/v1/objects/999", updateBody()],
      ["PATCH", "/api/v1/objects/999/status", { status: "Active" }],
      ["DELETE", "/api/v1/objects/999"],
      ["DELETE", "/api/v1/objects/1/photos/9999"],
      ["GET", "/api/v1/objects/abc"],
      ["GET", "/api/v1/nothing-here"],
    ] as const;
    for (const [method, path, body] of missing) {
      const answer = await server.call(method, path, { body });
      assert.equal(answer.status, 404, `${method} ${path}: ${answer.text}`);
      assert.equal(typeof answer.json.detail, "string");
    }
    assert.equal((await server.call("PATCH", "/api/v1/objects")).status, 405);
  });

  it("deletes an object", async () => {
    assert.equal((await server.del("/api/v1/objects/5")).status, 204);
    assert.equal((await server.get("/api/v1/objects/5")).status, 404);
    assert.equal((await server.get("/api/v1/objects?page=1&pageSize=20")).json.total, 59);
  });
});

describe("photos, publication, comments", () => {
  it("keeps an uploaded photo and serves it back over loopback without a token", async () => {
    const before = (await server.get("/api/v1/objects/13/photos")).json; // a draft without photos
    assert.deepEqual(before, []);
    const up = await server.upload("/api/v1/objects/13/photos", "Фасад дома.PNG", "image/png", PNG);
    assert.equal(up.status, 201, up.text);
    const second = await server.upload("/api/v1/objects/13/photos", "kitchen.png", "image/png", PNG);
    const photos = (await server.get("/api/v1/objects/13/photos")).json;
    assert.equal(photos.length, 2);
    assert.equal(photos[0].fileName, "Фасад дома.PNG");
    assert.equal(photos[0].isCover, true, "the first photo becomes the cover");
    for (const url of [photos[0].url, photos[0].thumbUrl]) {
      assert.ok(url.startsWith(server.origin));
      const res = await fetch(url);
      assert.equal(res.status, 200);
      assert.equal(res.headers.get("content-type"), "image/png");
      assert.deepEqual(Buffer.from(await res.arrayBuffer()), PNG);
    }
    assert.equal((await server.patch(`/api/v1/objects/13/photos/${second.json.id}/cover`, {})).status, 204);
    const covers = (await server.get("/api/v1/objects/13/photos")).json.map((p: { isCover: boolean }) => p.isCover);
    assert.deepEqual(covers, [false, true]);
    assertRefused(await server.patch(`/api/v1/objects/13/photos/${second.json.id}/cover`, { cover: true }), "cover");
    assert.equal((await server.del(`/api/v1/objects/13/photos/${photos[0].id}`)).status, 204);
    assert.equal((await fetch(photos[0].url)).status, 404, "a deleted photo is no longer served");
  });

  it("refuses uploads that are not one image in the field file", async () => {
    assertRefused(await server.upload("/api/v1/objects/1/photos", "notes.txt", "text/plain", Buffer.from("hi")), "file");
    assertRefused(await server.upload("/api/v1/objects/1/photos", "a.png", "image/png", PNG, "photo"), "photo");
    assertRefused(await server.post("/api/v1/objects/1/photos", {}), "тело запроса");
  });

  it("switches publication on a portal", async () => {
    const before = (await server.get("/api/v1/objects/1/publication")).json;
    assert.deepEqual(before.map((p: { platform: string }) => p.platform), ["avito", "cian", "yandex"]);
    const target = before[2];
    assert.equal((await server.post("/api/v1/objects/1/publication", { platform: target.platform, enabled: !target.enabled })).status, 204);
    assert.equal((await server.get("/api/v1/objects/1/publication")).json[2].enabled, !target.enabled);
    assertRefused(await server.post("/api/v1/objects/1/publication", { platform: "domclick", enabled: true }), "platform");
    assertRefused(await server.post("/api/v1/objects/1/publication", { platform: "avito", enabled: "yes" }), "enabled");
  });

  it("posts a comment, attaches a file to it, and lists it with the author", async () => {
    const posted = await server.post("/api/v1/objects/2/comments", { text: "" });
    assert.equal(posted.status, 201);
    const attach = await server.upload(`/api/v1/objects/2/comments/${posted.json.id}/attachment`, "Договор №5.pdf", "application/pdf", Buffer.from("%PDF-1.4 x"));
    assert.equal(attach.status, 201, attach.text);
    const comments = (await server.get("/api/v1/objects/2/comments")).json;
    const mine = comments.find((c: { id: number }) => c.id === posted.json.id);
    assert.equal(mine.userName, "Ольга Смирнова");
    assert.equal(mine.attachmentFileName, "Договор №5.pdf");
    assert.equal(await (await fetch(mine.attachmentUrl)).text(), "%PDF-1.4 x");
    const plain = comments.find((c: { attachmentUrl?: string }) => c.attachmentUrl === undefined);
    if (plain) assert.ok(!("attachmentFileName" in plain), "no attachment members without an attachment");
    assert.equal((await server.upload("/api/v1/objects/2/comments/9999/attachment", "a.txt", "text/plain", Buffer.from("x"))).status, 404);
  });
});

describe("PDF presentation", () => {
  it("is a well-formed PDF named after the object", async () => {
    const res = await fetch(`${server.origin}/api/v1/objects/1/pdf?contact=creator`, { headers: { Authorization: `Bearer ${server.token}` } });
    assert.equal(res.status, 200);
    assert.equal(res.headers.get("content-type"), "application/pdf");
    assert.match(res.headers.get("content-disposition") ?? "", /object-1\.pdf/);
    const pdf = Buffer.from(await res.arrayBuffer()).toString("latin1");
    assert.ok(pdf.startsWith("%PDF-1."));
    assert.ok(pdf.trimEnd().endsWith("%%EOF"));
    const xrefAt = Number(/startxref\n(\d+)/.exec(pdf)?.[1]);
    assert.equal(pdf.slice(xrefAt, xrefAt + 4), "xref", "startxref points at the table");
    const offsets = [...pdf.matchAll(/(\d{10}) 00000 n /g)].map((m) => Number(m[1]));
    assert.equal(offsets.length, 7);
    offsets.forEach((offset, i) => assert.ok(pdf.slice(offset).startsWith(`${i + 1} 0 obj`), `object ${i + 1} is where the table says`));
  });

  it("refuses an unknown contact choice and answers 401 without a token", async () => {
    assertRefused(await server.get("/api/v1/objects/1/pdf?contact=boss"), "contact");
    assert.equal((await server.get("/api/v1/objects/1/pdf?contact=printer", null)).status, 401);
    assert.deepEqual((await server.get("/api/v1/objects/pdf-contact")).json, { contact: "printer" });
  });
});

describe("address suggestions", () => {
  const PARTS = ["value", "fiasId", "lat", "lon", "postalCode", "region", "area", "city", "settlement", "street", "house", "block", "flat", "kladrId", "fiasLevel", "qcGeo"];

  it("answers buildings with all sixteen parts for the words typed", async () => {
    const answer = await server.get(`/api/v1/geo/suggest?q=${encodeURIComponent("москва профсоюзная")}`);
    assert.equal(answer.status, 200);
    assert.equal(answer.json.length, 2);
    for (const s of answer.json) {
      assert.deepEqual(Object.keys(s), PARTS);
      assert.ok(s.value.includes("Профсоюзная"));
      assert.equal(typeof s.lat, "number");
    }
  });

  it("has village addresses without a city, and nothing for fewer than three letters", async () => {
    const village = (await server.get(`/api/v1/geo/suggest?q=${encodeURIComponent("Глебово")}`)).json;
    assert.ok(village.length > 0);
    assert.equal(village[0].city, null);
    assert.equal(village[0].settlement, "д Глебово");
    assert.deepEqual((await server.get("/api/v1/geo/suggest?q=%D0%BC%D0%BE")).json, []);
    assert.deepEqual((await server.get(`/api/v1/geo/suggest?q=${encodeURIComponent("Атлантида 5")}`)).json, []);
  });
});
