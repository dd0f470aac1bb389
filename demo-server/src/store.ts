// All CRM data in memory. `reset` puts back the seed; nothing is written to disk.
import type {
  AgencySettings,
  ApiKey,
  AuditEntry,
  Call,
  Checkout,
  Client,
  Deal,
  FeedPlatform,
  Lead,
  MapsSettings,
  Member,
  Office,
  Plan,
  PropertyObject,
  Role,
  StoredFile,
  Subscription,
  Task,
} from "./domain/types.ts";
import { notFound } from "./http/errors.ts";
import { generateSeed } from "./seed/seed.ts";

export interface Data {
  members: Member[];
  offices: Office[];
  roles: Role[];
  objects: PropertyObject[];
  leads: Lead[];
  clients: Client[];
  tasks: Task[];
  deals: Deal[];
  calls: Call[];
  audit: AuditEntry[];
  feedPlatforms: FeedPlatform[];
  feedToken: string;
  agency: AgencySettings;
  maps: MapsSettings;
  dadataKey: string | null;
  apiKeys: ApiKey[];
  plans: Plan[];
  subscription: Subscription | null;
  checkouts: Checkout[];
  pdfContact: "printer" | "creator";
  files: Map<number, StoredFile>;
  /** Last id handed out per kind of record. */
  lastIds: Record<string, number>;
}

export class Store {
  data: Data;

  constructor() {
    this.data = generateSeed(new Date());
  }

  reset(): void {
    this.data = generateSeed(new Date());
  }

  nextId(kind: string): number {
    const next = (this.data.lastIds[kind] ?? 0) + 1;
    this.data.lastIds[kind] = next;
    return next;
  }

  member(id: number): Member {
    return this.data.members.find((m) => m.id === id) ?? fail("Сотрудник не найден");
  }

  office(id: number): Office {
    return this.data.offices.find((o) => o.id === id) ?? fail("Офис не найден");
  }

  role(id: number): Role {
    return this.data.roles.find((r) => r.id === id) ?? fail("Роль не найдена");
  }

  roleByCode(code: string): Role | undefined {
    return this.data.roles.find((r) => r.code === code);
  }

  object(id: number): PropertyObject {
    return this.data.objects.find((o) => o.id === id) ?? fail("Объект не найден");
  }

  lead(id: number): Lead {
    return this.data.leads.find((l) => l.id === id) ?? fail("Заявка не найдена");
  }

  client(id: number): Client {
    return this.data.clients.find((c) => c.id === id) ?? fail("Клиент не найден");
  }

  task(id: number): Task {
    return this.data.tasks.find((t) => t.id === id) ?? fail("Задача не найдена");
  }

  addFile(fileName: string, contentType: string, data: Buffer): StoredFile {
    const file: StoredFile = { id: this.nextId("file"), fileName, contentType, data };
    this.data.files.set(file.id, file);
    return file;
  }

  audit(entry: Omit<AuditEntry, "id" | "occurredAt">): void {
    this.data.audit.push({ ...entry, id: this.nextId("audit"), occurredAt: new Date().toISOString() });
  }
}

function fail(detail: string): never {
  throw notFound(detail);
}
