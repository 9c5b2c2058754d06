-- The benchmark's store: @n products made from word lists, the same ones
-- for the same @n (every choice is a CRC32 of the product id and a salt).
-- Descriptions as a pharmacy writes them, sale messages of 20 to 400
-- characters, bar codes with leading zeros, a Vexo row for every third
-- product and one product in ten deleted. Load it over tests/fixtures/schema.sql
-- after SET @n = <count>;
SET NAMES utf8mb4;

DELETE FROM vexo_pbm_prod;
DELETE FROM produto;

INSERT INTO produto (produto_id, barras, descricao, unidade, preco, msgvenda, apagado, lojas_leram, data_cadastro)
SELECT seq,
       -- EAN-13 codes: the store's own ones begin with zeros.
       IF(seq % 3 = 0, LPAD(CRC32(CONCAT(seq, ':b')) % 100000000, 13, '0'),
          CONCAT('789', LPAD(CRC32(CONCAT(seq, ':b')) % 10000000000, 10, '0'))),
       CONCAT_WS(' ',
         ELT(1 + CRC32(CONCAT(seq, ':d1')) % 24,
             'DIPIRONA SÓDICA', 'PARACETAMOL', 'IBUPROFENO', 'ÁCIDO ACETILSALICÍLICO', 'LOSARTANA POTÁSSICA',
             'CLORIDRATO DE SERTRALINA', 'OMEPRAZOL', 'AMOXICILINA TRI-HIDRATADA', 'NIMESULIDA', 'DICLOFENACO SÓDICO',
             'SIMETICONA', 'LORATADINA', 'CETOCONAZOL CREME', 'PROTETOR SOLAR FPS 50', 'SABONETE LÍQUIDO GLICERINADO',
             'FRALDA INFANTIL TAM. M', 'ÁLCOOL EM GEL 70%', 'VITAMINA C EFERVESCENTE', 'CREME DENTAL HORTELÃ',
             'XAROPE EXPECTORANTE GUACO', 'POMADA PARA ASSADURAS', 'CLORIDRATO DE METFORMINA', 'ATENOLOL',
             'SORO FISIOLÓGICO 0,9%'),
         ELT(1 + CRC32(CONCAT(seq, ':d2')) % 10, '500MG', '750MG', '1G', '20MG', '50MG', '10MG/ML', '200MG', '5MG',
             '100ML', '40MG'),
         ELT(1 + CRC32(CONCAT(seq, ':d3')) % 10, 'C/ 20 COMPRIMIDOS', 'C/ 30 CÁPSULAS', 'C/ 10 DRÁGEAS',
             'FRASCO 120ML', 'BISNAGA 30G', 'C/ 60 COMPRIMIDOS REVESTIDOS', 'GOTAS 20ML', 'SUSPENSÃO ORAL 60ML',
             'AMPOLA 2ML', 'ENVELOPE 5G'),
         '-',
         ELT(1 + CRC32(CONCAT(seq, ':d4')) % 8, 'EMS', 'MEDLEY', 'EUROFARMA', 'NEO QUÍMICA', 'GERMED',
             'PRATI-DONADUZZI', 'CIMED', 'ACHÉ')),
       ELT(1 + seq % 4, 'UN', 'CX', 'FR', 'TB'),
       (CRC32(CONCAT(seq, ':p')) % 30000) / 100 + 1.99,
       -- Sentences until there are at least 400 characters, cut to 21 to 400
       -- and trimmed (a cut at a blank loses it): 20 to 400.
       TRIM(LEFT(CONCAT_WS(' ',
         ELT(1 + CRC32(CONCAT(seq, ':m1')) % 12,
             'Oferecer o cartão fidelidade ao cliente antes de finalizar a venda.',
             'Produto sujeito à retenção de receita: conferir o nome do médico e o CRM.',
             'Verificar a data de validade do lote antes da entrega ao cliente.',
             'Não vender para menores de 18 anos sem a presença do responsável.',
             'Informar ao cliente o programa de desconto do laboratório.',
             'Conferir a posologia com o farmacêutico responsável pelo balcão.',
             'Promoção leve 3 pague 2 válida até o fim do mês, exceto genéricos.',
             'Atenção: embalagem nova, a caixa antiga não tem mais reposição.',
             'Produto termolábil, manter na geladeira entre 2 °C e 8 °C.',
             'Perguntar se o cliente já usa o medicamento de uso contínuo.',
             'Última unidade no estoque da loja; a reposição chega na terça-feira.',
             'Orientar sobre a interação com bebidas alcoólicas e o horário das doses.'),
         ELT(1 + CRC32(CONCAT(seq, ':m2')) % 8,
             'Em caso de dúvida, chamar o gerente da farmácia.',
             'Registrar a venda no livro de controlados do dia.',
             'Lembrar o cliente de trazer a receita na próxima compra.',
             'Desconto de 15% no pagamento à vista ou no PIX.',
             'Não há troca depois que a embalagem foi aberta.',
             'Oferecer a versão genérica, que sai mais em conta.',
             'A entrega em domicílio é grátis a partir de R$ 80,00.',
             'O cliente pode acumular pontos no programa da rede.'),
         ELT(1 + CRC32(CONCAT(seq, ':m3')) % 8,
             'Conferir se o código de barras da caixa confere com o do sistema.',
             'Avisar o cliente de que a bula mudou e há uma nova contraindicação.',
             'Preço promocional só para clientes cadastrados no convênio da empresa.',
             'Verificar se o cliente tem alergia a dipirona ou a anti-inflamatórios.',
             'Sugerir a compra do protetor solar junto com o hidratante facial.',
             'Não aplicar o desconto do convênio junto com o da promoção da semana.',
             'Produto de manipulação: confirmar a fórmula com o laboratório antes.',
             'Solicitar documento com foto e anotar o número do RG na notinha fiscal.'),
         ELT(1 + CRC32(CONCAT(seq, ':m4')) % 6,
             'Atendimento preferencial para idosos, gestantes e pessoas com deficiência.',
             'Os genéricos têm o mesmo princípio ativo e a mesma dosagem do referência.',
             'Informar que o horário de funcionamento aos domingos é das 8h às 14h.',
             'A farmácia popular cobre este medicamento mediante apresentação do CPF.',
             'Conferir o troco e entregar o cupom fiscal junto com a sacola da loja.',
             'Perguntar se o cliente deseja receber as ofertas da semana pelo celular.'),
         ELT(1 + CRC32(CONCAT(seq, ':m5')) % 6,
             'Mensagem cadastrada pela gerência regional em março.',
             'Válido para todas as lojas da rede no estado.',
             'Revisar esta observação no próximo inventário geral.',
             'Campanha de vacinação contra a gripe começa em abril.',
             'Preço sujeito a alteração sem aviso prévio ao cliente.',
             'Observação exibida no caixa até o fim da campanha.'),
         ELT(1 + CRC32(CONCAT(seq, ':m6')) % 6,
             'Conferir também o estoque da loja vizinha pelo sistema antes de recusar a venda.',
             'O cliente que reclamar do preço deve ser encaminhado ao farmacêutico de plantão.',
             'Não esquecer de oferecer a sacola retornável, que agora custa R$ 2,50 na loja.',
             'Em falta no distribuidor: anotar o telefone do cliente e avisar quando chegar.',
             'Se o sistema não aceitar o desconto, registrar a venda e avisar o escritório.',
             'Pedidos acima de dez unidades só com a autorização por escrito do gerente.')),
         21 + CRC32(CONCAT(seq, ':ml')) % 380)),
       IF(seq % 10 = 7, 'S', 'N'),
       NULL,
       TIMESTAMP('2015-01-01') + INTERVAL (CRC32(CONCAT(seq, ':c')) % 3000) DAY
FROM seq_1_to_1000000
WHERE seq <= @n;

INSERT INTO vexo_pbm_prod (produto_id, programa, mensagem)
SELECT seq,
       ELT(1 + CRC32(CONCAT(seq, ':v1')) % 5, 'Vida+', 'Saúde Fácil', 'Programa Bem-Estar', 'Cuidar Mais', 'Viva Melhor'),
       CONCAT_WS(' ',
         ELT(1 + CRC32(CONCAT(seq, ':v2')) % 6, 'Desconto de 35% pelo programa do laboratório.',
             'Benefício PBM: até 60% de desconto na segunda caixa.', 'Preço especial para pacientes cadastrados.',
             'Consultar elegibilidade no portal Vexo antes de vender.', 'Adesão gratuita: pedir o CPF e o telefone.',
             'Programa válido só com receita médica em nome do paciente.'),
         IF(seq % 2 = 0, 'Apresentar o cartão do programa e um documento com foto.', ''))
FROM seq_1_to_1000000
WHERE seq <= @n AND seq % 3 = 0;
