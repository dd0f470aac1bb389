// The dashboard's own figures of the signed-in member and the agency's analytics,
// both computed from the data as it is now.
import type { App } from "../app.ts";
import { LEAD_SOURCES } from "../domain/codes.ts";
import type { Member } from "../domain/types.ts";
import { ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { canAct } from "./people.ts";

const WEEK_MS = 7 * 86400000;
const OPEN_TASK = new Set(["New", "InProgress", "Postponed"]);

function sinceWeek(iso: string): boolean {
  return Date.now() - Date.parse(iso) <= WEEK_MS;
}

function dashboard(app: App, me: Member) {
  const { objects, leads, tasks } = app.store.data;
  const mine = objects.filter((o) => o.assignedManagerId === me.id);
  const myLeads = leads.filter((l) => l.assignedManagerId === me.id);
  const myOpenTasks = tasks.filter((t) => t.assignedToUserId === me.id && OPEN_TASK.has(t.status));
  const recentLeads = [...leads]
    .sort((a, b) => b.createdAt.localeCompare(a.createdAt))
    .slice(0, 10)
    .map((l) => ({ id: l.id, contactName: l.contactName, phone: l.phone, source: l.source, status: l.status, createdAt: l.createdAt }));
  return {
    kpis: {
      myActiveObjects: mine.filter((o) => o.status === "Active").length,
      myNewLeads: myLeads.filter((l) => l.status === "New").length,
      myInProgressLeads: myLeads.filter((l) => l.status === "InProgress").length,
      myOpenTasks: myOpenTasks.length,
      myOverdueTasks: myOpenTasks.filter((t) => t.dueAt !== null && Date.parse(t.dueAt) < Date.now()).length,
      myDraftObjects: mine.filter((o) => o.status === "Draft").length,
      myLeadsWeek: myLeads.filter((l) => sinceWeek(l.createdAt)).length,
      myObjectViews30: mine.reduce((sum, o) => sum + o.views30, 0),
    },
    recentLeads,
  };
}

function analytics(app: App, me: Member) {
  const { objects, leads, tasks, members } = app.store.data;
  const count = (status: string) => leads.filter((l) => l.status === status).length;
  const bySource = LEAD_SOURCES.map((source) => {
    const ofSource = leads.filter((l) => l.source === source);
    return { source, total: ofSource.length, won: ofSource.filter((l) => l.status === "Won").length };
  })
    .filter((r) => r.total > 0)
    .sort((a, b) => b.total - a.total);
  const role = app.store.roleByCode(me.roleCode);
  const seesManagers = me.roleCode === "owner" || (role?.permissions["analytics.view_per_manager"] ?? 0) > 0;
  // The same members as the manager selects offer.
  const perManager = members
    .filter(canAct)
    .map((m) => {
      const own = leads.filter((l) => l.assignedManagerId === m.id);
      return { name: m.displayName, leads: own.length, won: own.filter((l) => l.status === "Won").length };
    })
    .filter((r) => r.leads > 0)
    .sort((a, b) => b.leads - a.leads);
  return {
    kpis: {
      activeObjects: objects.filter((o) => o.status === "Active").length,
      leadsWeek: leads.filter((l) => sinceWeek(l.createdAt)).length,
      views30d: objects.reduce((sum, o) => sum + o.views30, 0),
      totalLeads: leads.length,
      wonLeads: count("Won"),
      openTasks: tasks.filter((t) => OPEN_TASK.has(t.status)).length,
    },
    // Each step counts the leads that reached it, also those gone further; the step
    // names say so, unlike the status filters of the leads list, which list one status each.
    funnel: [
      // Every lead, as the "Всего заявок" tile counts them: one answer, one figure.
      { name: "Все заявки", count: leads.length },
      { name: "Взяты в работу", count: count("InProgress") + count("Scheduled") + count("Won") },
      { name: "Дошли до показа", count: count("Scheduled") + count("Won") },
      { name: "Успех", count: count("Won") },
    ],
    bySource,
    ...(seesManagers ? { perManager } : {}),
  };
}

export const dashboardRoutes = [
  route({ method: "GET", path: "/api/v1/dashboard", handle: ({ app, me }) => ok(dashboard(app, me)) }),
  route({ method: "GET", path: "/api/v1/analytics", permission: "analytics.view_basic", handle: ({ app, me }) => ok(analytics(app, me)) }),
];
