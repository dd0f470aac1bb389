// Every route of the API server, area by area.
import { authRoutes } from "./areas/auth.ts";
import { billingRoutes } from "./areas/billing.ts";
import { callRoutes } from "./areas/calls.ts";
import { clientRoutes } from "./areas/clients.ts";
import { dashboardRoutes } from "./areas/dashboard.ts";
import { dealRoutes } from "./areas/deals.ts";
import { feedRoutes } from "./areas/feeds.ts";
import { fileRoutes } from "./areas/files.ts";
import { geoRoutes } from "./areas/geo.ts";
import { leadRoutes } from "./areas/leads.ts";
import { objectMediaRoutes } from "./areas/object-media.ts";
import { objectRoutes } from "./areas/objects.ts";
import { officeRoutes } from "./areas/offices.ts";
import { profileRoutes } from "./areas/profile.ts";
import { roleRoutes } from "./areas/roles.ts";
import { settingsRoutes } from "./areas/settings.ts";
import { taskRoutes } from "./areas/tasks.ts";
import { teamRoutes } from "./areas/team.ts";
import { Router } from "./http/router.ts";

export function buildRouter(): Router {
  const router = new Router();
  for (const routes of [
    authRoutes,
    objectRoutes,
    objectMediaRoutes,
    geoRoutes,
    leadRoutes,
    clientRoutes,
    taskRoutes,
    dealRoutes,
    callRoutes,
    dashboardRoutes,
    teamRoutes,
    officeRoutes,
    roleRoutes,
    feedRoutes,
    settingsRoutes,
    billingRoutes,
    profileRoutes,
    fileRoutes,
  ]) {
    router.add(routes);
  }
  return router;
}
