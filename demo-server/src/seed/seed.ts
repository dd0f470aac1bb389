// Builds the whole seeded agency "Велмар Недвижимость". Same input, same data.
import type { Data } from "../store.ts";
import { SeedContext } from "./context.ts";
import { FEED_PLATFORMS, seedObjects } from "./objects.ts";
import { clientsBeforeTheirLeads, seedAudit, seedCalls, seedClients, seedDeals, seedLeads, seedTasks } from "./pipeline.ts";
import { seedMembers, seedOffices, seedRoles } from "./team.ts";

export function generateSeed(now: Date): Data {
  const ctx = new SeedContext(now);
  const members = seedMembers(ctx);
  const offices = seedOffices(ctx);
  const roles = seedRoles(ctx);
  const objects = seedObjects(ctx);
  const clients = seedClients(ctx);
  const leads = seedLeads(ctx, clients, objects, members);
  clientsBeforeTheirLeads(clients, leads);
  const tasks = seedTasks(ctx, objects);
  const deals = seedDeals(ctx, objects, members, offices);
  const calls = seedCalls(ctx, leads);
  const audit = seedAudit(ctx, members, objects, leads);
  const apiKeyCreated = ctx.daysAgo(45);

  return {
    members,
    offices,
    roles,
    objects,
    leads,
    clients,
    tasks,
    deals,
    calls,
    audit,
    feedPlatforms: FEED_PLATFORMS.map((p) => ({ ...p })),
    feedToken: `ft${ctx.rng.hex(30)}`,
    agency: {
      id: 1,
      name: "Велмар Недвижимость",
      legalName: "ООО «Велмар»",
      taxRegime: 2,
      inn: "7701234567",
      ogrn: "1157746123456",
      kpp: "770101001",
      contactEmail: "info@velmar.ru",
      // Typed without a mask, as agencies often enter it.
      contactPhone: "84951204567",
      subdomain: "velmar",
      customDomain: null,
      accentColorOverride: null,
      logoUrl: null,
      timezone: "Europe/Moscow",
      createdAt: ctx.daysAgo(900),
    },
    maps: { key: null, yandexEnabled: false, openFreeEnabled: true },
    dadataKey: null,
    apiKeys: [
      { id: ctx.nextId("apiKey"), keyPrefix: "vk_3f9a1c", description: "Интеграция с сайтом", isActive: true, createdAt: apiKeyCreated },
      { id: ctx.nextId("apiKey"), keyPrefix: "vk_81b7d2", description: null, isActive: false, createdAt: ctx.daysAgo(300) },
    ],
    plans: [
      { code: "pro", name: "Профи", priceMonthlyRub: 4990, sortOrder: 2, maxUsers: 15, maxObjects: 1000 },
      { code: "start", name: "Старт", priceMonthlyRub: 1990, sortOrder: 1, maxUsers: 3, maxObjects: 100 },
      { code: "agency", name: "Агентство", priceMonthlyRub: 9990, sortOrder: 3, maxUsers: 100, maxObjects: 10000 },
    ],
    // A trial, so the billing screen shows its trial line; the test controls set the other states.
    subscription: { planCode: "pro", status: "Trialing", currentPeriodEnd: ctx.daysAgo(-12), trialEndsAt: ctx.daysAgo(-12) },
    checkouts: [],
    pdfContact: "printer",
    files: ctx.files,
    lastIds: ctx.lastIds,
  };
}
