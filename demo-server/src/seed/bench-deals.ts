// A deals list of any size for the benchmark of the unpaged deals table. Built
// from the seeded objects and members, so every row opens a real object.
import type { DealStatus } from "../domain/codes.ts";
import type { Deal, Member, Office, PropertyObject } from "../domain/types.ts";

const STATUSES: DealStatus[] = ["Completed", "Open", "Cancelled"];
const DAY_MS = 86400000;

export function benchDeals(count: number, objects: PropertyObject[], members: Member[], offices: Office[], now = new Date()): Deal[] {
  if (objects.length === 0 || members.length === 0) return [];
  return Array.from({ length: count }, (_, i) => {
    const object = objects[i % objects.length];
    const manager = members[i % members.length];
    const status = STATUSES[i % STATUSES.length];
    return {
      id: i + 1,
      objectId: object.id,
      objectTitle: object.title,
      dealType: object.dealType,
      amount: i % 7 === 6 ? null : (object.price ?? 0) + (i % 100) * 1000,
      managerId: manager.id,
      managerName: manager.displayName,
      officeId: offices.find((o) => o.id === manager.officeId)?.id ?? null,
      status,
      closedAt: status === "Open" ? null : new Date(now.getTime() - (i % 365) * DAY_MS).toISOString(),
    };
  });
}
