// Every route of the API server, area by area.
import { authRoutes } from "./areas/auth.ts";
import { fileRoutes } from "./areas/files.ts";
import { objectMediaRoutes } from "./areas/object-media.ts";
import { objectRoutes } from "./areas/objects.ts";
import { Router } from "./http/router.ts";

export function buildRouter(): Router {
  const router = new Router();
  router.add(authRoutes);
  router.add(objectRoutes);
  router.add(objectMediaRoutes);
  router.add(fileRoutes);
  return router;
}
